// The presenter's NEON kernel, for the board: sixteen words a round, split into their four
// channels by one de-interleaving load.
#include "gfx_panel_kernels.h"

#if defined(FBDEMO_NEON)
#include <arm_neon.h>

#include <cstdint>

namespace {

// The rounding rule for eight channel values into `bits` (5 or 6) bits:
// y = v * (2^bits - 1) + 127, then y / 255 as (y + (y >> 8) + 1) >> 8, which is exact for
// every y below 65535.
template <unsigned Bits>
uint8x8_t narrow(uint8x8_t v) {
    const uint16x8_t y = vmlal_u8(vdupq_n_u16(127), v, vdup_n_u8((1u << Bits) - 1u));
    return vaddhn_u16(vsraq_n_u16(y, y, 8), vdupq_n_u16(1));
}

// Eight pixels of 16 bits: `high` at bit 11 (5 bits), green at 5 (6), `low` at 0 (5).
uint16x8_t pack565(uint8x8_t high, uint8x8_t green, uint8x8_t low) {
    uint16x8_t o = vmovl_u8(narrow<5>(low));
    o = vsliq_n_u16(o, vmovl_u8(narrow<6>(green)), 5);
    return vsliq_n_u16(o, vmovl_u8(narrow<5>(high)), 11);
}

}  // namespace

void gfx_panel_row_NEON(const gfx_panel_format* f, const int32_t* src, int32_t n, uint8_t* dst) {
    const auto* in = reinterpret_cast<const uint8_t*>(src);
    const gfx_panel_kind kind = f->kind;
    int32_t i = 0;
    if (kind == gfx_panel_kind::rgb565 || kind == gfx_panel_kind::bgr565) {
        const bool red_high = kind == gfx_panel_kind::rgb565;
        auto* out = reinterpret_cast<uint16_t*>(dst);
        for (; i + 16 <= n; i += 16, in += 64, out += 16) {
            const uint8x16x4_t p = vld4q_u8(in);  // blue, green, red, alpha
            const uint8x16_t high = red_high ? p.val[2] : p.val[0];
            const uint8x16_t low = red_high ? p.val[0] : p.val[2];
            vst1q_u16(out, pack565(vget_low_u8(high), vget_low_u8(p.val[1]), vget_low_u8(low)));
            vst1q_u16(out + 8,
                      pack565(vget_high_u8(high), vget_high_u8(p.val[1]), vget_high_u8(low)));
        }
    } else if (kind == gfx_panel_kind::rgb888 || kind == gfx_panel_kind::bgr888) {
        const bool red_high = kind == gfx_panel_kind::rgb888;
        uint8_t* out = dst;
        for (; i + 16 <= n; i += 16, in += 64, out += 48) {
            const uint8x16x4_t p = vld4q_u8(in);
            uint8x16x3_t o;
            o.val[0] = red_high ? p.val[0] : p.val[2];
            o.val[1] = p.val[1];
            o.val[2] = red_high ? p.val[2] : p.val[0];
            vst3q_u8(out, o);
        }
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
