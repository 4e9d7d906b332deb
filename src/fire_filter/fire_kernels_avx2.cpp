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

// Thirty-two colours a round: the low bytes of the cells packed into one register, then
//   blue 255 - 3 i, green 255 - 3 max(0, i - 85), red 255 - 3 max(0, i - 170)
// in saturating byte steps (each 3 a at most 255, each result at least 0), which is the
// fire's ramp, and the four bytes of each word interleaved. The packs and unpacks work within
// each 128-bit half: the packs leave the cells' bytes in the order the comments show, and the
// unpacks put each store's words back in order.
void fire_ramp_colour_row_AVX2(const int32_t* in, int32_t n, const int32_t* table,
                               int32_t* colours) {
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i full = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i k85 = _mm256_set1_epi8(85), k170 = _mm256_set1_epi8(static_cast<char>(170));
    const __m256i alpha =
        _mm256_set1_epi8(static_cast<char>(static_cast<uint32_t>(table[0]) >> 24));
    auto ramp = [full](__m256i a) {
        return _mm256_subs_epu8(full, _mm256_adds_epu8(_mm256_adds_epu8(a, a), a));
    };
    auto load = [low](const int32_t* p) {
        return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), low);
    };
    int32_t x = 0;
    for (; x + 32 <= n; x += 32) {
        // Halves: (0..3, 8..11 | 4..7, 12..15) packed with (16..19, 24..27 | 20..23, 28..31).
        const __m256i i =
            _mm256_packus_epi16(_mm256_packs_epi32(load(in + x), load(in + x + 8)),
                                _mm256_packs_epi32(load(in + x + 16), load(in + x + 24)));
        // Byte lanes now hold cells 0..3 8..11 16..19 24..27 | 4..7 12..15 20..23 28..31.
        const __m256i b = ramp(i), g = ramp(_mm256_subs_epu8(i, k85)),
                      r = ramp(_mm256_subs_epu8(i, k170));
        const __m256i bg0 = _mm256_unpacklo_epi8(b, g), bg1 = _mm256_unpackhi_epi8(b, g);
        const __m256i ra0 = _mm256_unpacklo_epi8(r, alpha), ra1 = _mm256_unpackhi_epi8(r, alpha);
        // Words: (0..3 | 4..7), (8..11 | 12..15), (16..19 | 20..23), (24..27 | 28..31).
        auto* out = reinterpret_cast<__m256i*>(colours + x);
        _mm256_storeu_si256(out, _mm256_unpacklo_epi16(bg0, ra0));
        _mm256_storeu_si256(out + 1, _mm256_unpackhi_epi16(bg0, ra0));
        _mm256_storeu_si256(out + 2, _mm256_unpacklo_epi16(bg1, ra1));
        _mm256_storeu_si256(out + 3, _mm256_unpackhi_epi16(bg1, ra1));
    }
    fire_ramp_colour_row_C(in + x, n - x, table, colours + x);
}
#endif
