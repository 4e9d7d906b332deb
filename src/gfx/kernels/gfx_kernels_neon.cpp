// The NEON kernels and their set, for the board.
#include "gfx_kernels.h"

#if defined(FBDEMO_NEON)
#include <arm_neon.h>

#include <cstdint>
#include <cstring>

// 128 bytes per round, whatever the value: on ARMv7 this takes about a third of the
// instructions of the C library's memset.
static void gfx_fill_row_NEON(int32_t* p, int32_t n, int32_t v) {
    int32_t i = 0;
    const int32x4_t vv = vdupq_n_s32(v);
    for (; i + 32 <= n; i += 32) {
        int32_t* q = p + i;
        vst1q_s32(q, vv);
        vst1q_s32(q + 4, vv);
        vst1q_s32(q + 8, vv);
        vst1q_s32(q + 12, vv);
        vst1q_s32(q + 16, vv);
        vst1q_s32(q + 20, vv);
        vst1q_s32(q + 24, vv);
        vst1q_s32(q + 28, vv);
    }
    for (; i + 4 <= n; i += 4) {
        vst1q_s32(p + i, vv);
    }
    gfx_fill_row_C(p + i, n - i, v);
}

// Eight words a round; each keeps its colour bits and takes the new top byte.
static void gfx_set_alpha_row_NEON(int32_t* p, int32_t n, uint32_t top) {
    const uint32x4_t color = vdupq_n_u32(0x00FFFFFFu);
    const uint32x4_t alpha = vdupq_n_u32(top);
    auto* q = reinterpret_cast<uint32_t*>(p);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8, q += 8) {
        vst1q_u32(q, vbslq_u32(color, vld1q_u32(q), alpha));
        vst1q_u32(q + 4, vbslq_u32(color, vld1q_u32(q + 4), alpha));
    }
    gfx_set_alpha_row_C(p + i, n - i, top);
}

static void gfx_fade_row_NEON(int32_t* p, int32_t n, uint32_t a8, int32_t* out) {
    int32_t i = 0;
    const uint32x4_t keep = vdupq_n_u32(0x00FFFFFFu);
    const uint32x4_t vt = vdupq_n_u32(a8 << 24);
    const uint8x16_t full = vreinterpretq_u8_u32(vdupq_n_u32(0xFF000000u));
    const uint8x8_t weight = vdup_n_u8(static_cast<uint8_t>(a8));
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<uint32_t*>(p + i);
        const uint32x4_t old = vld1q_u32(q);
        vst1q_u32(q, vorrq_u32(vandq_u32(old, keep), vt));
        // Every byte times a8, high byte kept; the alpha lane is then forced opaque.
        const uint8x16_t bytes = vreinterpretq_u8_u32(old);
        const uint8x16_t faded =
            vorrq_u8(vcombine_u8(vshrn_n_u16(vmull_u8(vget_low_u8(bytes), weight), 8),
                                 vshrn_n_u16(vmull_u8(vget_high_u8(bytes), weight), 8)),
                     full);
        vst1q_u8(reinterpret_cast<uint8_t*>(out + i), faded);
    }
    gfx_fade_row_C(p + i, n - i, a8, out + i);
}

// Eight pixels at a time, de-interleaved into byte planes: the blend of each colour plane in
// 16-bit lanes, then the shortcuts per pixel (a = 255: the source, a = 0: the destination).
static void gfx_blend_row_NEON(const int32_t* src, int32_t n, int32_t* dst) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint8x8x4_t s = vld4_u8(reinterpret_cast<const uint8_t*>(src + i));
        const uint8x8x4_t d = vld4_u8(reinterpret_cast<const uint8_t*>(dst + i));
        const uint8x8_t a = s.val[3];
        const uint8x8_t na = vmvn_u8(a);
        const uint8x8_t opaque = vceq_u8(a, vdup_n_u8(255));
        const uint8x8_t clear = vceq_u8(a, vdup_n_u8(0));
        // The channels written out one by one: a loop over them would keep the planes in
        // memory instead of registers.
        const uint8x8_t b0 = vshrn_n_u16(vmlal_u8(vmull_u8(s.val[0], a), d.val[0], na), 8);
        const uint8x8_t b1 = vshrn_n_u16(vmlal_u8(vmull_u8(s.val[1], a), d.val[1], na), 8);
        const uint8x8_t b2 = vshrn_n_u16(vmlal_u8(vmull_u8(s.val[2], a), d.val[2], na), 8);
        uint8x8x4_t r;
        r.val[0] = vbsl_u8(opaque, s.val[0], vbsl_u8(clear, d.val[0], b0));
        r.val[1] = vbsl_u8(opaque, s.val[1], vbsl_u8(clear, d.val[1], b1));
        r.val[2] = vbsl_u8(opaque, s.val[2], vbsl_u8(clear, d.val[2], b2));
        r.val[3] = vbsl_u8(clear, d.val[3], vdup_n_u8(255));
        vst4_u8(reinterpret_cast<uint8_t*>(dst + i), r);
    }
    if (i < n) {
        gfx_alfa_line_C(src + i, n - i, dst + i);
    }
}

// For each colour lane: out = (s * a + d * (255 - a)) >> 8, widened to 16 bits for the sum
// (at most 65025) and narrowed back. The destination's alpha lanes are kept; there are no
// shortcuts for alpha 0 or 255, and the last width % 8 pixels are left alone.
static void gfx_blend_groups_NEON(const int32_t* src_line, int32_t width, int32_t* dst_line) {
    const int32_t n = width / 8;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src_line);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst_line);
    const uint8x8_t full = vdup_n_u8(255);
    for (int32_t k = 0; k < n; k++, s += 32, d += 32) {
        const uint8x8x4_t sp = vld4_u8(s);  // val[0] blue, [1] green, [2] red, [3] alpha
        uint8x8x4_t dp = vld4_u8(d);
        const uint8x8_t a = sp.val[3];
        const uint8x8_t na = vsub_u8(full, a);
        for (int c = 0; c < 3; c++) {
            const uint16x8_t sum = vmlal_u8(vmull_u8(sp.val[c], a), dp.val[c], na);
            dp.val[c] = vshrn_n_u16(sum, 8);
        }
        vst4_u8(d, dp);
    }
}

// The groups' tables for vtbl: the source words are loaded de-interleaved, so byte b of
// word w is table entry 8 * b + w. The four bytes of destination word k that takes source
// word w are then w, 8 + w, 16 + w and 24 + w: one 32-bit store, 0x18100800 + w * 0x01010101.
static void gfx_stretch_plan_init_NEON(gfx_stretch_plan* plan, int32_t src_width, int32_t n,
                                       int32_t step, const int32_t* dst_row) {
    gfx_stretch_plan_groups_C(plan, src_width, n, step, dst_row);
    const auto ustep = static_cast<uint32_t>(step);
    const int32_t groups = plan->groups;
    const int32_t lead = plan->lead;
    for (int32_t g = 0; g < groups; g++) {
        const auto x0 = static_cast<uint32_t>(lead + 8 * g);
        const int32_t base = plan->base[g];
        uint32_t words[8];
        for (uint32_t k = 0; k < 8; k++) {
            words[k] = 0x18100800u + gfx_stretch_lane(x0 + k, ustep, base) * 0x01010101u;
        }
        std::memcpy(plan->bytes[g], words, sizeof words);
    }
}

static void gfx_stretch_row_NEON(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
    // The plan's fields in locals: the stores through dst could otherwise alias them.
    const auto step = static_cast<uint32_t>(plan->step);
    const int32_t groups = plan->groups;
    const int32_t* const bases = plan->base;
    const uint8_t(*const bytes)[32] = plan->bytes;
    if (groups == 0) {
        gfx_stretch_words(src, dst, 0, plan->n, step);
        return;
    }
    gfx_stretch_words(src, dst, 0, plan->lead, step);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst + plan->lead);
    for (int32_t g = 0; g < groups; g++, out += 32) {
        const auto* in = reinterpret_cast<const uint8_t*>(src + bases[g]);
        const uint8x8x4_t table = vld4_u8(in);
        const uint8x16_t i0 = vld1q_u8(bytes[g]);
        const uint8x16_t i1 = vld1q_u8(bytes[g] + 16);
        vst1q_u8(out,
                 vcombine_u8(vtbl4_u8(table, vget_low_u8(i0)), vtbl4_u8(table, vget_high_u8(i0))));
        vst1q_u8(out + 16,
                 vcombine_u8(vtbl4_u8(table, vget_low_u8(i1)), vtbl4_u8(table, vget_high_u8(i1))));
    }
    gfx_stretch_words(src, dst, plan->lead + groups * 8, plan->n, step);
}

// A group whose eight source words are opaque is stored whole; in any other the opaque
// samples are blended over the destination words, which the others keep.
static bool gfx_stretch_row_keyed_NEON(const gfx_stretch_plan* plan, const int32_t* src,
                                       int32_t* dst) {
    const auto step = static_cast<uint32_t>(plan->step);
    const int32_t groups = plan->groups;
    if (groups == 0) {
        return gfx_stretch_words_keyed(src, dst, 0, plan->n, step);
    }
    bool whole = gfx_stretch_words_keyed(src, dst, 0, plan->lead, step);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst + plan->lead);
    for (int32_t g = 0; g < groups; g++, out += 32) {
        // De-interleaved, the eight alpha bytes are one plane: all 0xFF, or not.
        const uint8x8x4_t table = vld4_u8(reinterpret_cast<const uint8_t*>(src + plan->base[g]));
        const uint8x16_t i0 = vld1q_u8(plan->bytes[g]);
        const uint8x16_t i1 = vld1q_u8(plan->bytes[g] + 16);
        const uint8x16_t lo =
            vcombine_u8(vtbl4_u8(table, vget_low_u8(i0)), vtbl4_u8(table, vget_high_u8(i0)));
        const uint8x16_t hi =
            vcombine_u8(vtbl4_u8(table, vget_low_u8(i1)), vtbl4_u8(table, vget_high_u8(i1)));
        if (vget_lane_u64(vreinterpret_u64_u8(table.val[3]), 0) == ~uint64_t{0}) {
            vst1q_u8(out, lo);  // all eight source words opaque
            vst1q_u8(out + 16, hi);
            continue;
        }
        const uint32x4_t full = vdupq_n_u32(255);
        const uint32x4_t keep_lo = vceqq_u32(vshrq_n_u32(vreinterpretq_u32_u8(lo), 24), full);
        const uint32x4_t keep_hi = vceqq_u32(vshrq_n_u32(vreinterpretq_u32_u8(hi), 24), full);
        const uint32x4_t both = vandq_u32(keep_lo, keep_hi);
        const uint32x2_t half = vand_u32(vget_low_u32(both), vget_high_u32(both));
        whole = vget_lane_u32(half, 0) == ~0u && vget_lane_u32(half, 1) == ~0u && whole;
        auto* words = reinterpret_cast<uint32_t*>(out);
        vst1q_u32(words, vbslq_u32(keep_lo, vreinterpretq_u32_u8(lo), vld1q_u32(words)));
        vst1q_u32(words + 4, vbslq_u32(keep_hi, vreinterpretq_u32_u8(hi), vld1q_u32(words + 4)));
    }
    return gfx_stretch_words_keyed(src, dst, plan->lead + 8 * groups, plan->n, step) && whole;
}
namespace {
// Four addresses of words, a lane each: 32-bit lanes on 32-bit ARM, two pairs of 64-bit ones
// on arm64. add_offsets gives base + 4 * offset, lane by lane, at the pointer's width.
#if defined(__aarch64__)
using address_lanes = uint64x2_t;
using address_quad = uint64x2x2_t;
address_lanes broadcast_address(const int32_t* p) {
    return vdupq_n_u64(reinterpret_cast<uintptr_t>(p));
}
address_quad add_offsets(address_lanes base, int32x4_t offset) {
    return {{vaddq_u64(base, vreinterpretq_u64_s64(vshll_n_s32(vget_low_s32(offset), 2))),
             vaddq_u64(base, vreinterpretq_u64_s64(vshll_high_n_s32(offset, 2)))}};
}
void store_addresses(uintptr_t* o, address_quad a) {
    static_assert(sizeof(uintptr_t) == sizeof(uint64_t));
    vst1q_u64(reinterpret_cast<uint64_t*>(o), a.val[0]);
    vst1q_u64(reinterpret_cast<uint64_t*>(o + 2), a.val[1]);
}
#else
using address_lanes = uint32x4_t;
using address_quad = uint32x4_t;
address_lanes broadcast_address(const int32_t* p) {
    return vdupq_n_u32(reinterpret_cast<uintptr_t>(p));
}
address_quad add_offsets(address_lanes base, int32x4_t offset) {
    return vmlaq_n_u32(base, vreinterpretq_u32_s32(offset), sizeof(int32_t));
}
void store_addresses(uintptr_t* o, address_quad a) {
    static_assert(sizeof(uintptr_t) == sizeof(uint32_t));
    vst1q_u32(reinterpret_cast<uint32_t*>(o), a);
}
#endif

// Points of a figure scaled by s / 4096 about (cx, cy), four at a time, their addresses worked
// out in the lanes from each point's word offset x + y * w, which fits 31 bits (see
// plot_points). The quotient truncates toward zero: a negative product gets 4095 added before
// the shift.
struct point_quads {
    int32x4_t vs, vx, vy, vw;
    address_lanes base;
    point_quads(int32_t s, int32_t cx, int32_t cy, const int32_t* pixels, int32_t w)
        : vs(vdupq_n_s32(s)),
          vx(vdupq_n_s32(cx)),
          vy(vdupq_n_s32(cy)),
          vw(vdupq_n_s32(w)),
          base(broadcast_address(pixels)) {}
    static int32x4_t quotient(int32x4_t p) {
        const uint32x4_t sign = vreinterpretq_u32_s32(vshrq_n_s32(p, 31));
        return vshrq_n_s32(vreinterpretq_s32_u32(vsraq_n_u32(vreinterpretq_u32_s32(p), sign, 20)),
                           12);
    }
    int32x4_t x(const int32_t* px) const {
        return vaddq_s32(vx, quotient(vmulq_s32(vld1q_s32(px), vs)));
    }
    int32x4_t y(const int32_t* py) const {
        return vaddq_s32(vy, quotient(vmulq_s32(vld1q_s32(py), vs)));
    }
    address_quad address(int32x4_t x, int32x4_t y) const {
        return add_offsets(base, vmlaq_s32(x, y, vw));
    }
};

// The four addresses stored from o on, and then the colour at each of them.
void plot_quad(uintptr_t* o, address_quad address, int32_t color) {
    store_addresses(o, address);
    *reinterpret_cast<int32_t*>(o[0]) = color;
    *reinterpret_cast<int32_t*>(o[1]) = color;
    *reinterpret_cast<int32_t*>(o[2]) = color;
    *reinterpret_cast<int32_t*>(o[3]) = color;
}
}  // namespace

// A quad wholly outside the frame goes no further than its test, and so does most of a large
// ring around a small frame.
static int32_t gfx_plot_points_NEON(const int32_t* px, const int32_t* py, int32_t n, int32_t s,
                                    int32_t cx, int32_t cy, int32_t* pixels, int32_t w, int32_t h,
                                    int32_t color, uintptr_t* at) {
    const point_quads q(s, cx, cy, pixels, w);
    const uint32x4_t uw = vdupq_n_u32(static_cast<uint32_t>(w));
    const uint32x4_t uh = vdupq_n_u32(static_cast<uint32_t>(h));
    int32_t count = 0;
    uintptr_t quad[4];
    for (int32_t j = 0; j < n; j += 4) {
        const int32x4_t x = q.x(px + j), y = q.y(py + j);
        const uint32x4_t in = vandq_u32(vcltq_u32(vreinterpretq_u32_s32(x), uw),
                                        vcltq_u32(vreinterpretq_u32_s32(y), uh));
        // One byte of each lane's test: 0 or 0xFF.
        const uint16x4_t in16 = vmovn_u32(in);
        const uint32_t inside =
            vget_lane_u32(vreinterpret_u32_u8(vmovn_u16(vcombine_u16(in16, in16))), 0);
        if (inside == 0) {
            continue;
        }
        if (inside == 0xFFFFFFFFu) {
            plot_quad(at + count, q.address(x, y), color);
            count += 4;
            continue;
        }
        store_addresses(quad, q.address(x, y));
        for (int32_t k = 0; k < 4; k++) {
            if (((inside >> (8 * k)) & 1) != 0) {
                *reinterpret_cast<int32_t*>(quad[k]) = color;
                at[count++] = quad[k];
            }
        }
    }
    return count;
}

static int32_t gfx_plot_points_inside_NEON(const int32_t* px, const int32_t* py, int32_t n,
                                           int32_t s, int32_t cx, int32_t cy, int32_t* pixels,
                                           int32_t w, int32_t color, uintptr_t* at) {
    const point_quads q(s, cx, cy, pixels, w);
    for (int32_t j = 0; j < n; j += 4) {
        plot_quad(at + j, q.address(q.x(px + j), q.y(py + j)), color);
    }
    return n;
}

// The presenter's row conversion (gfx_panel_kernels.h): sixteen words a round, split into
// their four channels by one de-interleaving load.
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

static void gfx_panel_row_NEON(const gfx_panel_format* f, const int32_t* src, int32_t n,
                               uint8_t* dst) {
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

// The plain set with the slots that NEON adds: all of them.
const gfx_kernels* gfx_kernel_set_NEON() {
    static const gfx_kernels set = gfx_set_over(
        gfx_kernels{}, &gfx_kernels::isa, gfx_isa::neon, &gfx_kernels::fill_row, gfx_fill_row_NEON,
        &gfx_kernels::set_alpha_row, gfx_set_alpha_row_NEON, &gfx_kernels::fade_row,
        gfx_fade_row_NEON, &gfx_kernels::blend_row, gfx_blend_row_NEON, &gfx_kernels::blend_groups,
        gfx_blend_groups_NEON, &gfx_kernels::stretch_plan_init, gfx_stretch_plan_init_NEON,
        &gfx_kernels::stretch_row, gfx_stretch_row_NEON, &gfx_kernels::stretch_row_keyed,
        gfx_stretch_row_keyed_NEON, &gfx_kernels::plot_points, gfx_plot_points_NEON,
        &gfx_kernels::plot_points_inside, gfx_plot_points_inside_NEON, &gfx_kernels::panel_row,
        gfx_panel_row_NEON);
    return &set;
}
#endif
