// The presenter's NEON kernel, for the board: sixteen words a round, split into their four
// channels by one de-interleaving load.
#include "gfx_panel_kernels.h"

#if defined(FBDEMO_NEON)
#include <arm_neon.h>

#include <cstdint>

namespace {

// Eight pixels of 16 bits: `high` at bit 11 (5 bits), green at 5 (6), `low` at 0 (5). The rule
// for 5 and 6 bits is one multiply-add each: (v * 249 + 1014) >> 11 and (v * 253 + 505) >> 10
// give its value for every v (the tests try them all) in the top bits of a 16-bit lane, and
// two shift-right-and-inserts pack the three. (A multiply, then an add that leaves its
// operands alone: the constants need no copy for each round, as an accumulating multiply's
// would.)
uint16x8_t pack565(uint8x8_t high, uint8x8_t green, uint8x8_t low) {
    const uint16x8_t h = vaddq_u16(vmull_u8(high, vdup_n_u8(249)), vdupq_n_u16(1014));
    const uint16x8_t g = vaddq_u16(vmull_u8(green, vdup_n_u8(253)), vdupq_n_u16(505));
    const uint16x8_t l = vaddq_u16(vmull_u8(low, vdup_n_u8(249)), vdupq_n_u16(1014));
    return vsriq_n_u16(vsriq_n_u16(h, g, 5), l, 11);
}

// Eight words into eight 16-bit pixels, red at bit 11 (RedHigh) or at bit 0.
template <bool RedHigh>
uint16x8_t eight565(const uint8_t* in) {
    const uint8x8x4_t p = vld4_u8(in);  // blue, green, red, alpha
    return RedHigh ? pack565(p.val[2], p.val[1], p.val[0]) : pack565(p.val[0], p.val[1], p.val[2]);
}

// Whole rounds of thirty-two words, then of eight; the number of words done.
template <bool RedHigh>
int32_t rows565(const uint8_t* in, int32_t n, uint16_t* out) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32, in += 128, out += 32) {
        vst1q_u16(out, eight565<RedHigh>(in));
        vst1q_u16(out + 8, eight565<RedHigh>(in + 32));
        vst1q_u16(out + 16, eight565<RedHigh>(in + 64));
        vst1q_u16(out + 24, eight565<RedHigh>(in + 96));
    }
    for (; i + 8 <= n; i += 8, in += 32, out += 8) {
        vst1q_u16(out, eight565<RedHigh>(in));
    }
    return i;
}

// The same into 24-bit pixels, whose bytes are blue, green, red (RedHigh) or red, green, blue.
template <bool RedHigh>
int32_t rows888(const uint8_t* in, int32_t n, uint8_t* out) {
    int32_t i = 0;
    for (; i + 16 <= n; i += 16, in += 64, out += 48) {
        const uint8x16x4_t p = vld4q_u8(in);
        uint8x16x3_t o;
        o.val[0] = RedHigh ? p.val[0] : p.val[2];
        o.val[1] = p.val[1];
        o.val[2] = RedHigh ? p.val[2] : p.val[0];
        vst3q_u8(out, o);
    }
    return i;
}

}  // namespace

void gfx_panel_row_NEON(const gfx_panel_format* f, const int32_t* src, int32_t n, uint8_t* dst) {
    const auto* in = reinterpret_cast<const uint8_t*>(src);
    const gfx_panel_kind kind = f->kind;
    int32_t i = 0;
    if (kind == gfx_panel_kind::rgb565) {
        i = rows565<true>(in, n, reinterpret_cast<uint16_t*>(dst));
    } else if (kind == gfx_panel_kind::bgr565) {
        i = rows565<false>(in, n, reinterpret_cast<uint16_t*>(dst));
    } else if (kind == gfx_panel_kind::rgb888) {
        i = rows888<true>(in, n, dst);
    } else if (kind == gfx_panel_kind::bgr888) {
        i = rows888<false>(in, n, dst);
    } else if (kind == gfx_panel_kind::bytes8888) {
        // Each channel goes to the byte its offset names; the fourth byte takes the alpha
        // byte when the panel has 8 bits of transparency, else 0.
        const uint32_t r = f->offset[0] / 8, g = f->offset[1] / 8, b = f->offset[2] / 8;
        const uint32_t spare = 6 - r - g - b;
        const bool alpha = f->length[3] == 8;
        uint8_t* out = dst;
        for (; i + 16 <= n; i += 16, in += 64, out += 64) {
            const uint8x16x4_t p = vld4q_u8(in);
            uint8x16_t lanes[4];
            lanes[r] = p.val[2];
            lanes[g] = p.val[1];
            lanes[b] = p.val[0];
            lanes[spare] = alpha ? p.val[3] : vdupq_n_u8(0);
            const uint8x16x4_t o = {{lanes[0], lanes[1], lanes[2], lanes[3]}};
            vst4q_u8(out, o);
        }
    }
    gfx_panel_row_C(f, src + i, n - i, dst + static_cast<intptr_t>(i) * f->bytes);
}

#endif
