// The presenter's SSE2 kernel, for every x86-64 processor: 16-bit panels, eight words a
// round; the other layouts take the plain kernel.
#include "gfx_panel_kernels.h"

#if defined(FBDEMO_X86)
#include <emmintrin.h>

#include <cstdint>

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

void gfx_panel_row_SSE2(const gfx_panel_format* f, const int32_t* src, int32_t n, uint8_t* dst) {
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

#endif
