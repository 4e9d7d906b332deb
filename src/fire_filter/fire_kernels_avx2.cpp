// The fire's AVX2 kernels: the only file of the fire built with -mavx2, run only where the
// processor has AVX2.
#include "fire_kernels.h"

#if defined(FBDEMO_X86)
#include <immintrin.h>

#include "fire_kernels_x86.h"

// Eight cells at a time while the loads stay within column x_end + 2, then four at a time.
int32_t fire_step_row_AVX2(int32_t* row, const int32_t* below, int32_t x_end, int32_t* old_left) {
    int32_t x = 2;
    __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - 1));
    const __m256i w1294 = _mm256_set1_epi32(1294);
    const __m256i round = _mm256_set1_epi32(2047);
    const __m256i cold = _mm256_set1_epi32(255);
    for (; x + 12 <= x_end; x += 8) {
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 1));
        const __m256i bl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x - 1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x));
        const __m256i br = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x + 1));
        __m256i sum = _mm256_slli_epi32(_mm256_add_epi32(left, right), 7);
        sum = _mm256_add_epi32(sum, _mm256_slli_epi32(_mm256_add_epi32(bl, br), 8));
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(b, w1294));
        // Truncation toward zero: a negative sum gets 2047 added before the shift.
        const __m256i bias = _mm256_and_si256(_mm256_srai_epi32(sum, 31), round);
        const __m256i out =
            _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(sum, bias), 11), cold);
        left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
    }
    return fire_step4(row, below, x, x_end, _mm256_castsi256_si128(left), old_left);
}
#endif
