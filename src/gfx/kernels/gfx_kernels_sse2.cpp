// The SSE2 kernels and their set, for every x86-64 processor.
#include "gfx_kernels.h"

#if defined(FBDEMO_X86)
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

// A value whose four bytes are equal is a memset; any other is stored eight words a round.
static void gfx_fill_row_SSE2(int32_t* p, int32_t n, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    if (u == (u & 0xFFu) * 0x01010101u) {
        std::memset(p, static_cast<int>(u & 0xFFu), static_cast<size_t>(n) * 4);
        return;
    }
    int32_t i = 0;
    const __m128i vv = _mm_set1_epi32(v);
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), vv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), vv);
    }
    gfx_fill_row_C(p + i, n - i, v);
}

static void gfx_set_alpha_row_SSE2(int32_t* p, int32_t n, uint32_t top) {
    int32_t i = 0;
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    const __m128i vt = _mm_set1_epi32(static_cast<int32_t>(top));
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), keep), vt));
    }
    gfx_set_alpha_row_C(p + i, n - i, top);
}

static void gfx_fade_row_SSE2(int32_t* p, int32_t n, uint32_t a8, int32_t* out) {
    int32_t i = 0;
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    const __m128i vt = _mm_set1_epi32(static_cast<int32_t>(a8 << 24));
    const __m128i full = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(a8));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i old = _mm_loadu_si128(q);
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(old, keep), vt));
        // Every byte times a8, high byte kept; the alpha lane is then forced opaque.
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), weight), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(old, zero), weight), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), full));
    }
    gfx_fade_row_C(p + i, n - i, a8, out + i);
}

namespace {

// Four pixels of the row blend: (a * s + (255 - a) * d) >> 8 per colour channel in 16-bit
// lanes (the sum is at most 65025, so it neither wraps nor needs more), the result opaque;
// then the two shortcuts chosen per pixel: a = 255 gives s, a = 0 gives d.
inline __m128i blend4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i s_lo = _mm_unpacklo_epi8(s, zero);
    const __m128i s_hi = _mm_unpackhi_epi8(s, zero);
    const __m128i d_lo = _mm_unpacklo_epi8(d, zero);
    const __m128i d_hi = _mm_unpackhi_epi8(d, zero);
    const __m128i a_lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF);
    const __m128i a_hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF);
    const __m128i r_lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s_lo, a_lo),
                                     _mm_mullo_epi16(d_lo, _mm_sub_epi16(c255, a_lo))),
                       8);
    const __m128i r_hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s_hi, a_hi),
                                     _mm_mullo_epi16(d_hi, _mm_sub_epi16(c255, a_hi))),
                       8);
    const __m128i blended = _mm_or_si128(_mm_packus_epi16(r_lo, r_hi),
                                         _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    const __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    const __m128i clear = _mm_cmpeq_epi32(a32, _mm_setzero_si128());
    const __m128i other = _mm_andnot_si128(_mm_or_si128(opaque, clear), blended);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(opaque, s), _mm_and_si128(clear, d)), other);
}

}  // namespace

static void gfx_blend_row_SSE2(const int32_t* src, int32_t n, int32_t* dst) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend4(s, d));
    }
    if (i < n) {
        gfx_alfa_line_C(src + i, n - i, dst + i);
    }
}

namespace {
// Points of a figure scaled by s / 4096 about (cx, cy), four at a time. Every factor is below
// 2^15, so each product is one 16 x 16-bit multiply of the low halves (the high half of s, and
// of y * w's factors for a point inside, is 0). The quotient truncates toward zero: a negative
// product gets 4095 added before the shift. The addresses are taken one by one from the
// offsets: SSE2 holds no 64-bit address per 32-bit lane.
struct point_quads {
    __m128i vs, vx, vy, vw;
    point_quads(int32_t s, int32_t cx, int32_t cy, int32_t w)
        : vs(_mm_set1_epi32(s)),
          vx(_mm_set1_epi32(cx)),
          vy(_mm_set1_epi32(cy)),
          vw(_mm_set1_epi32(w)) {}
    static __m128i quotient(__m128i p) {
        return _mm_srai_epi32(_mm_add_epi32(p, _mm_srli_epi32(_mm_srai_epi32(p, 31), 20)), 12);
    }
    __m128i x(const int32_t* px) const {
        return _mm_add_epi32(vx, quotient(_mm_madd_epi16(
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(px)), vs)));
    }
    __m128i y(const int32_t* py) const {
        return _mm_add_epi32(vy, quotient(_mm_madd_epi16(
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(py)), vs)));
    }
    __m128i offset(__m128i x, __m128i y) const { return _mm_add_epi32(_mm_madd_epi16(y, vw), x); }
};
}  // namespace

// A quad wholly outside the frame goes no further than its test, and so does most of a large
// ring around a small frame.
static int32_t gfx_plot_points_SSE2(const int32_t* px, const int32_t* py, int32_t n, int32_t s,
                                    int32_t cx, int32_t cy, int32_t* pixels, int32_t w, int32_t h,
                                    int32_t color, uintptr_t* at) {
    const point_quads q(s, cx, cy, w);
    const __m128i vw = _mm_set1_epi32(w), vh = _mm_set1_epi32(h), none = _mm_set1_epi32(-1);
    alignas(16) int32_t offset[4];
    int32_t count = 0;
    for (int32_t j = 0; j < n; j += 4) {
        const __m128i x = q.x(px + j), y = q.y(py + j);
        const __m128i in =
            _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x, none), _mm_cmplt_epi32(x, vw)),
                          _mm_and_si128(_mm_cmpgt_epi32(y, none), _mm_cmplt_epi32(y, vh)));
        const int inside = _mm_movemask_ps(_mm_castsi128_ps(in));
        if (inside == 0) {
            continue;
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(offset), q.offset(x, y));
        for (int32_t k = 0; k < 4; k++) {
            if (((inside >> k) & 1) != 0) {
                int32_t* const p = pixels + offset[k];
                *p = color;
                at[count++] = reinterpret_cast<uintptr_t>(p);
            }
        }
    }
    return count;
}

static int32_t gfx_plot_points_inside_SSE2(const int32_t* px, const int32_t* py, int32_t n,
                                           int32_t s, int32_t cx, int32_t cy, int32_t* pixels,
                                           int32_t w, int32_t color, uintptr_t* at) {
    const point_quads q(s, cx, cy, w);
    alignas(16) int32_t offset[4];
    for (int32_t j = 0; j < n; j += 4) {
        _mm_store_si128(reinterpret_cast<__m128i*>(offset), q.offset(q.x(px + j), q.y(py + j)));
        for (int32_t k = 0; k < 4; k++) {
            int32_t* const p = pixels + offset[k];
            *p = color;
            at[j + k] = reinterpret_cast<uintptr_t>(p);
        }
    }
    return n;
}

// The presenter's row conversion (gfx_panel_kernels.h): 16-bit panels, eight words a round;
// the other layouts take the plain kernel.
namespace {

// The rounding rule for the channel values in the low 16 bits of each 32-bit lane (the high
// bits 0): y = v * mul + 127, then y / 255 as (y + (y >> 8) + 1) >> 8, exact below 65535.
__m128i narrow(__m128i v, int16_t mul) {
    const __m128i y = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi32(mul)), _mm_set1_epi32(127));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(y, _mm_srli_epi16(y, 8)), _mm_set1_epi32(1)),
                          8);
}

// Four words into four 16-bit pixels, each in the low half of its 32-bit lane.
__m128i pack565(__m128i w, bool red_high) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i r = narrow(_mm_and_si128(_mm_srli_epi32(w, 16), byte), 31);
    const __m128i g = narrow(_mm_and_si128(_mm_srli_epi32(w, 8), byte), 63);
    const __m128i b = narrow(_mm_and_si128(w, byte), 31);
    const __m128i high = red_high ? r : b;
    const __m128i low = red_high ? b : r;
    const __m128i o =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(high, 11), _mm_slli_epi32(g, 5)), low);
    // Sign-extended, so that the signed saturating pack keeps all 16 bits.
    return _mm_srai_epi32(_mm_slli_epi32(o, 16), 16);
}

}  // namespace

static void gfx_panel_row_SSE2(const gfx_panel_format* f, const int32_t* src, int32_t n,
                               uint8_t* dst) {
    int32_t i = 0;
    if (f->kind == gfx_panel_kind::rgb565 || f->kind == gfx_panel_kind::bgr565) {
        const bool red_high = f->kind == gfx_panel_kind::rgb565;
        for (; i + 8 <= n; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i),
                             _mm_packs_epi32(pack565(a, red_high), pack565(b, red_high)));
        }
    }
    gfx_panel_row_C(f, src + i, n - i, dst + static_cast<intptr_t>(i) * f->bytes);
}

// The plain set with the slots that SSE2 adds; SSE2 has no permutation across words for the
// stretch, which stays plain.
const gfx_kernels* gfx_kernel_set_SSE2() {
    static const gfx_kernels set = gfx_set_over(
        *gfx_kernel_set_C(), &gfx_kernels::isa, gfx_isa::sse2, &gfx_kernels::fill_row,
        gfx_fill_row_SSE2, &gfx_kernels::set_alpha_row, gfx_set_alpha_row_SSE2,
        &gfx_kernels::fade_row, gfx_fade_row_SSE2, &gfx_kernels::blend_row, gfx_blend_row_SSE2,
        &gfx_kernels::plot_points, gfx_plot_points_SSE2, &gfx_kernels::plot_points_inside,
        gfx_plot_points_inside_SSE2, &gfx_kernels::panel_row, gfx_panel_row_SSE2);
    return &set;
}
#endif
