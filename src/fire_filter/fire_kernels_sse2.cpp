// The fire's SSE2 kernels, for every x86-64 processor.
#include "fire_kernels.h"

#if defined(FBDEMO_X86)
#include "fire_kernels_x86.h"

int32_t fire_step_row_SSE2(int32_t* row, const int32_t* below, int32_t x_end, int32_t* old_left) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 1));
    return fire_step4(row, below, 2, x_end, left, old_left);
}

// Sixteen colours a round: the low bytes of sixteen cells packed into one register, then
//   blue 255 - 3 i, green 255 - 3 max(0, i - 85), red 255 - 3 max(0, i - 170)
// in saturating byte steps (each 3 a at most 255, each result at least 0), which is the
// fire's ramp, and the four bytes of each word interleaved.
void fire_ramp_colour_row_SSE2(const int32_t* in, int32_t n, const int32_t* table,
                               int32_t* colours) {
    const uint32_t top = static_cast<uint32_t>(table[0]) & 0xFF000000u;
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i full = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i k85 = _mm_set1_epi8(85), k170 = _mm_set1_epi8(static_cast<char>(170));
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(top >> 24));
    auto ramp = [full](__m128i a) {
        return _mm_subs_epu8(full, _mm_adds_epu8(_mm_adds_epu8(a, a), a));
    };
    auto load = [low](const int32_t* p) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low);
    };
    int32_t x = 0;
    for (; x + 16 <= n; x += 16) {
        const __m128i i = _mm_packus_epi16(_mm_packs_epi32(load(in + x), load(in + x + 4)),
                                           _mm_packs_epi32(load(in + x + 8), load(in + x + 12)));
        const __m128i b = ramp(i), g = ramp(_mm_subs_epu8(i, k85)),
                      r = ramp(_mm_subs_epu8(i, k170));
        const __m128i bg0 = _mm_unpacklo_epi8(b, g), bg1 = _mm_unpackhi_epi8(b, g);
        const __m128i ra0 = _mm_unpacklo_epi8(r, alpha), ra1 = _mm_unpackhi_epi8(r, alpha);
        auto* out = reinterpret_cast<__m128i*>(colours + x);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(bg0, ra0));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bg0, ra0));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bg1, ra1));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bg1, ra1));
    }
    for (; x < n; x++) {
        colours[x] = fire_ramp_colour(static_cast<uint32_t>(in[x]) & 0xFF, top);
    }
}
#endif
