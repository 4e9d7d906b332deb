// The fire's AVX2 kernels and their set: the only file of the fire built with -mavx2, run only
// where the processor has AVX2. The set is the SSE2 one with the slots that AVX2 adds.
#include "fire_kernels.h"

#if defined(FBDEMO_X86)
#include <immintrin.h>

#include "fire_kernels_x86.h"

// Eight cells at a time while the loads stay within column x_end + 2, then four at a time.
static int32_t fire_step_row_AVX2(int32_t* row, const int32_t* below, int32_t x_end,
                                  int32_t* old_left) {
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

// Sixteen words a round, packed with signed saturation: a word outside 0 .. 255 gives a
// 16-bit cell outside it too (a negative one at least 0x8000), so the cells' OR and AND tell
// what the words' would. The pack works within each 128-bit half; the quadword permute puts
// the cells back in order.
static uint32_t fire_look_at_row_AVX2(const int32_t* words, int32_t n, uint16_t* packed) {
    __m256i any = _mm256_setzero_si256();
    __m256i all = _mm256_set1_epi16(255);
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m256i cells = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + x)),
                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + x + 8))),
            0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(packed + x), cells);
        any = _mm256_or_si256(any, cells);
        all = _mm256_and_si256(all, cells);
    }
    const uint32_t rest = fire_look_at_row_C(words + x, n - x, packed + x);
    const __m256i high = _mm256_andnot_si256(_mm256_set1_epi16(255), any);
    if ((rest & FIRE_ROW_BYTES) == 0 || _mm256_testz_si256(high, high) == 0) {
        return 0;
    }
    const __m256i warm = _mm256_xor_si256(all, _mm256_set1_epi16(255));
    return (rest & FIRE_ROW_COLD) != 0 && _mm256_testz_si256(warm, warm) != 0
               ? FIRE_ROW_BYTES | FIRE_ROW_COLD
               : FIRE_ROW_BYTES;
}

// Sixteen cells a round in 16-bit lanes, from the packed old rows, so the order of loads and
// stores does not matter. With
//   A = c1 + c3 + 2 * (c4 + c6) + 10 * c5   (at most 4080)
// the sum 128 * (c1 + c3) + 256 * (c4 + c6) + 1294 * c5 is 128 * A + 14 * c5, and
//   (128 * A + 14 * c5) / 2048 = (A + (7 * c5) / 64) / 16
// since 64 * (A + (7 * c5) / 64) and the remainder of 7 * c5 below 64 never carry past a
// multiple of 1024; (7 * c5) / 64 is the high half of c5 * 7168. The quotient is at most 256,
// so the clamp is a minimum. The last round starts where it ends at x_end + 2 and does again
// some cells of the round before, alike.
static int32_t fire_step_row_bytes_AVX2(int32_t* row, const int32_t* below, const uint16_t* row16,
                                        const uint16_t* below16, int32_t x_end, int32_t* old_left) {
    (void)below;
    if (x_end < 16) {
        *old_left = row16[1];
        return 2;
    }
    const __m256i ten = _mm256_set1_epi16(10), seven64 = _mm256_set1_epi16(7 << 10),
                  cold = _mm256_set1_epi16(255);
    auto round = [&](int32_t x) {
        auto at = [](const uint16_t* p) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        };
        const __m256i c5 = at(below16 + x);
        const __m256i s13 = _mm256_add_epi16(at(row16 + x - 1), at(row16 + x + 1));
        const __m256i s46 = _mm256_add_epi16(at(below16 + x - 1), at(below16 + x + 1));
        const __m256i a = _mm256_add_epi16(
            _mm256_add_epi16(s13, _mm256_add_epi16(s46, s46)),
            _mm256_add_epi16(_mm256_mullo_epi16(c5, ten), _mm256_mulhi_epu16(c5, seven64)));
        const __m256i q = _mm256_min_epu16(_mm256_srli_epi16(a, 4), cold);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                            _mm256_cvtepu16_epi32(_mm256_castsi256_si128(q)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x + 8),
                            _mm256_cvtepu16_epi32(_mm256_extracti128_si256(q, 1)));
    };
    int32_t x = 2;
    for (; x + 14 <= x_end; x += 16) {
        round(x);
    }
    if (x < x_end + 2) {
        round(x_end - 14);
    }
    *old_left = row16[x_end + 1];
    return x_end + 2;
}

// Thirty-two colours a round: the low bytes of the cells packed into one register, then
//   blue 255 - 3 i, green 255 - 3 max(0, i - 85), red 255 - 3 max(0, i - 170)
// in saturating byte steps (each 3 a at most 255, each result at least 0), which is the
// fire's ramp, and the four bytes of each word interleaved. The packs and unpacks work within
// each 128-bit half: the packs leave the cells' bytes in the order the comments show, and the
// unpacks put each store's words back in order.
static void fire_ramp_color_row_AVX2(const int32_t* in, int32_t n, const int32_t* table,
                                     int32_t* colors) {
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
        auto* out = reinterpret_cast<__m256i*>(colors + x);
        _mm256_storeu_si256(out, _mm256_unpacklo_epi16(bg0, ra0));
        _mm256_storeu_si256(out + 1, _mm256_unpackhi_epi16(bg0, ra0));
        _mm256_storeu_si256(out + 2, _mm256_unpacklo_epi16(bg1, ra1));
        _mm256_storeu_si256(out + 3, _mm256_unpackhi_epi16(bg1, ra1));
    }
    fire_ramp_color_row_C(in + x, n - x, table, colors + x);
}

const fire_kernels* fire_kernel_set_AVX2() {
    static const fire_kernels set =
        gfx_set_over(*fire_kernel_set_SSE2(), &fire_kernels::gfx, gfx_kernel_set_AVX2(),
                     &fire_kernels::step_row, fire_step_row_AVX2, &fire_kernels::look_at_row,
                     fire_look_at_row_AVX2, &fire_kernels::step_row_bytes, fire_step_row_bytes_AVX2,
                     &fire_kernels::ramp_color_row, fire_ramp_color_row_AVX2);
    return &set;
}
#endif
