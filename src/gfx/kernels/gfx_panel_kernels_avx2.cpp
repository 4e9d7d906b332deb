// The presenter's AVX2 kernel (built with -mavx2, run only where the processor has it):
// 16-bit panels, sixteen words a round; the other layouts take the plain kernel.
#include "gfx_panel_kernels.h"

#if defined(FBDEMO_X86)
#include <immintrin.h>

#include <cstdint>

namespace {

// As the SSE2 kernel's: the rounding rule in the low 16 bits of each 32-bit lane.
__m256i narrow(__m256i v, int16_t mul) {
    const __m256i y =
        _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi32(mul)), _mm256_set1_epi32(127));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(y, _mm256_srli_epi16(y, 8)), _mm256_set1_epi32(1)), 8);
}

__m256i pack565(__m256i w, bool red_high) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i r = narrow(_mm256_and_si256(_mm256_srli_epi32(w, 16), byte), 31);
    const __m256i g = narrow(_mm256_and_si256(_mm256_srli_epi32(w, 8), byte), 63);
    const __m256i b = narrow(_mm256_and_si256(w, byte), 31);
    const __m256i high = red_high ? r : b;
    const __m256i low = red_high ? b : r;
    const __m256i o =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(high, 11), _mm256_slli_epi32(g, 5)), low);
    return _mm256_srai_epi32(_mm256_slli_epi32(o, 16), 16);
}

}  // namespace

void gfx_panel_row_AVX2(const gfx_panel_format* f, const int32_t* src, int32_t n, uint8_t* dst) {
    int32_t i = 0;
    if (f->kind == gfx_panel_kind::rgb565 || f->kind == gfx_panel_kind::bgr565) {
        const bool red_high = f->kind == gfx_panel_kind::rgb565;
        for (; i + 16 <= n; i += 16) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
            // The pack works within each 128-bit half: words 0-3, 8-11, 4-7, 12-15.
            const __m256i packed = _mm256_packs_epi32(pack565(a, red_high), pack565(b, red_high));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i),
                                _mm256_permute4x64_epi64(packed, 0xD8));
        }
    }
    gfx_panel_row_C(f, src + i, n - i, dst + static_cast<intptr_t>(i) * f->bytes);
}

#endif
