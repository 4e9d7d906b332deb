// The four-cell step of SSE2, shared by the SSE2 kernels and the AVX2 kernels' last cells.
// Everything here has internal linkage: each of the two files, built with its own flags,
// keeps its own copy, so the AVX2 build of it never runs on a processor without AVX2.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace {

// Four cells. 1294 * c5 as shifts (1024 + 256 + 16 - 2), since SSE2 has no 32-bit multiply;
// the division by 2048 rounds a negative sum toward zero by adding 2047 first.
inline __m128i fire_cells4(__m128i c1, __m128i c3, __m128i c4, __m128i c5, __m128i c6) {
    const __m128i s13 = _mm_slli_epi32(_mm_add_epi32(c1, c3), 7);
    const __m128i s46 = _mm_slli_epi32(_mm_add_epi32(c4, c6), 8);
    const __m128i m5 =
        _mm_sub_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(c5, 10), _mm_slli_epi32(c5, 8)),
                                    _mm_slli_epi32(c5, 4)),
                      _mm_slli_epi32(c5, 1));
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(s13, s46), m5);
    const __m128i bias = _mm_and_si128(_mm_srai_epi32(sum, 31), _mm_set1_epi32(2047));
    const __m128i q = _mm_srai_epi32(_mm_add_epi32(sum, bias), 11);
    const __m128i hot = _mm_cmpgt_epi32(q, _mm_set1_epi32(254));
    return _mm_or_si128(_mm_and_si128(hot, _mm_set1_epi32(255)), _mm_andnot_si128(hot, q));
}

// Cells x, x + 4, ... four at a time while the loads stay within column x_end + 2; `left`
// holds the old words of columns x - 1 .. x + 2. Returns the first column not done, with the
// old word of the column left of it in *old_left.
inline int32_t fire_step4(int32_t* row, const int32_t* below, int32_t x, int32_t x_end,
                          __m128i left, int32_t* old_left) {
    for (; x + 4 <= x_end; x += 4) {
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
        const __m128i bl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x - 1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
        const __m128i br = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + 1));
        const __m128i out = fire_cells4(left, right, bl, b, br);
        left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
    *old_left = _mm_cvtsi128_si32(left);
    return x;
}

}  // namespace
