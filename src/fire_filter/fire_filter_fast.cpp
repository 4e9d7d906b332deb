// The fast fire: the same step and the same draw as fire_filter.cpp, word for word.
//
// The step computes four cells at once (SSE2 on x86-64, NEON on ARM). A new cell depends only
// on old cells, so this is plain data parallelism; what makes it in place is the order of the
// loads: the old left-hand neighbours of the next four cells are loaded before the current
// four are stored over them. Column 0 and 1 (where the window's 255 stands in for the cells
// left of the row and for column 0) and the last few columns (where the right-hand words lie
// past the row) are done one by one, exactly as the plain step does them.
//
// The draw colours each fire row that is shown once (one table look-up per fire cell), then
// stretches that colour row over the display row; display rows that show the same fire row
// are copies of it. The display is drawn from the bottom row up, so that the rows at its top,
// which the present reads first, are the ones still in cache.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fire_filter.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_simd_arch.h"

namespace {

// col = min(255, (128 * c1 + 128 * c3 + 256 * c4 + 1294 * c5 + 256 * c6) / 2048), the
// division truncating toward zero as in the plain step.
inline int32_t cell_value(int32_t c1, int32_t c3, int32_t c4, int32_t c5, int32_t c6) {
    const int32_t col = (128 * c1 + 128 * c3 + 256 * c4 + 1294 * c5 + 256 * c6) / 2048;
    return col >= 255 ? 255 : col;
}

#if defined(FBDEMO_X86)
// Four cells. 1294 * c5 as shifts (1024 + 256 + 16 - 2), since SSE2 has no 32-bit multiply;
// the division by 2048 rounds a negative sum toward zero by adding 2047 first.
inline __m128i cells4(__m128i c1, __m128i c3, __m128i c4, __m128i c5, __m128i c6) {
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
#endif

#if defined(FBDEMO_X86)
// Eight cells at a time, from column *x on, while the loads stay below column x_end + 3; the
// old cells row[*x - 1 .. *x + 2] come back in *left for the four-wide loop that follows.
__attribute__((target("avx2"))) void step_row_AVX2(int32_t* row, const int32_t* below,
                                                   int32_t x_end, int32_t* x_io, __m128i* left_io) {
    int32_t x = *x_io;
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
        const __m256i bias = _mm256_and_si256(_mm256_srai_epi32(sum, 31), round);
        const __m256i out =
            _mm256_min_epi32(_mm256_srai_epi32(_mm256_add_epi32(sum, bias), 11), cold);
        left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
    }
    *x_io = x;
    *left_io = _mm256_castsi256_si128(left);
}
#endif

// Cells 2 .. x_end - 1 of one row, four at a time, where the loads reach no further than
// column x_end + 2 (< W). Returns the first column not done. Before it returns, *old_left
// receives the old value of the column left of that one, which has been overwritten.
int32_t step_row_vector(int32_t* row, const int32_t* below, int32_t x_end, int32_t* old_left) {
    int32_t x = 2;
#if defined(FBDEMO_X86)
    __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
    if (gfx_use_avx2()) {
        step_row_AVX2(row, below, x_end, &x, &left);
    }
    for (; x + 4 <= x_end; x += 4) {
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
        const __m128i bl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x - 1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x));
        const __m128i br = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x + 1));
        const __m128i out = cells4(left, right, bl, b, br);
        left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
    *old_left = _mm_cvtsi128_si32(left);
#elif defined(FBDEMO_NEON)
    int32x4_t left = vld1q_s32(row + x - 1);
    for (; x + 4 <= x_end; x += 4) {
        const int32x4_t right = vld1q_s32(row + x + 1);
        const int32x4_t bl = vld1q_s32(below + x - 1);
        const int32x4_t b = vld1q_s32(below + x);
        const int32x4_t br = vld1q_s32(below + x + 1);
        int32x4_t sum = vshlq_n_s32(vaddq_s32(left, right), 7);
        sum = vaddq_s32(sum, vshlq_n_s32(vaddq_s32(bl, br), 8));
        sum = vmlaq_n_s32(sum, b, 1294);
        // Truncation toward zero: a negative sum gets 2047 added before the shift.
        const int32x4_t bias =
            vreinterpretq_s32_u32(vshrq_n_u32(vreinterpretq_u32_s32(vshrq_n_s32(sum, 31)), 21));
        const int32x4_t out = vminq_s32(vshrq_n_s32(vaddq_s32(sum, bias), 11), vdupq_n_s32(255));
        left = vld1q_s32(row + x + 3);
        vst1q_s32(row + x, out);
    }
    *old_left = vgetq_lane_s32(left, 0);
#else
    (void)below;
    (void)x_end;
    *old_left = row[x - 1];
#endif
    return x;
}

// One table look-up per shown fire cell, four at a time in plain code: g++'s vectorised form
// of this loop, scalar loads packed into vector stores, is slower.
#if defined(__GNUC__) && !defined(__clang__)
#define FBDEMO_SCALAR_LOOP __attribute__((optimize("no-tree-vectorize")))
#else
#define FBDEMO_SCALAR_LOOP
#endif
FBDEMO_SCALAR_LOOP void colour_row(const int32_t* in, int32_t n, const int32_t* table,
                                   int32_t* colours) {
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const int32_t a = table[in[x] & 0xFF];
        const int32_t b = table[in[x + 1] & 0xFF];
        const int32_t c = table[in[x + 2] & 0xFF];
        const int32_t d = table[in[x + 3] & 0xFF];
        colours[x] = a;
        colours[x + 1] = b;
        colours[x + 2] = c;
        colours[x + 3] = d;
    }
    for (; x < n; x++) {
        colours[x] = table[in[x] & 0xFF];
    }
}

}  // namespace

int32_t Fire_Effect_Math_FAST(bitmap* FireBuff, int32_t GenerateNewLine) {
    const int32_t W = FireBuff->width;
    const int32_t H = FireBuff->height;
    const intptr_t S = FireBuff->buffer_width;
    int32_t* const cells = FireBuff->pBitmap;
    if (H <= 0) {
        return 1;
    }
    if (W < 16) {
        return Fire_Effect_Math_C(FireBuff, GenerateNewLine);
    }
    for (int32_t y = 0; y + 1 < H; y++) {
        int32_t* row = cells + y * S;
        const int32_t* below = row + S;
        // Columns 0 and 1: the cells left of the row and column 0 count as 255.
        const int32_t first = cell_value(255, row[1], 255, 255, below[1]);
        const int32_t second = cell_value(255, row[2], 255, below[1], below[2]);
        // The vector loop loads the old row[1] first thing and never stores it, so column 1
        // is stored after it; column 0 is not among its loads.
        row[0] = first;
        int32_t c1 = 0;
        int32_t x = step_row_vector(row, below, W - 3, &c1);
        row[1] = second;
        // The plain window from column x on, with the old left-hand cells.
        int32_t c2 = row[x];
        int32_t c4 = below[x - 1];
        int32_t c5 = below[x];
        const int32_t loaded = (y + 2 == H) ? W - 1 : W;
        for (; x < W; x++) {
            const int32_t c3 = row[x + 1];
            const int32_t c6 = x < loaded ? below[x + 1] : 255;
            row[x] = cell_value(c1, c3, c4, c5, c6);
            c1 = c2;
            c2 = c3;
            c4 = c5;
            c5 = c6;
        }
    }
    int32_t* fuel = cells + (H - 1) * S;
    for (int32_t x = 0; x < W; x++) {
        fuel[x] = GenerateNewLine != 0 ? (std::rand() & 0xFF) : 255;
    }
    return 1;
}

int32_t Fire_Effect_Draw_FAST(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff) {
    constexpr int32_t most_cells = 4096;
    const int32_t DW = Display->width;
    const int32_t DH = Display->height;
    const intptr_t DS = Display->buffer_width;
    int32_t* const pixels = Display->pBitmap;
    const int32_t FW = FireBuff->width;
    const int32_t FH = FireBuff->height;
    const intptr_t FS = FireBuff->buffer_width;
    if (DW <= 0 || DH <= 0 || FW <= 0 || FH <= 0) {
        return 1;
    }
    if (FW > most_cells || FW >= 2097152 || FH >= 2097152) {
        return Fire_Effect_Draw_C(Display, FireBuff, ColorBuff);
    }
    const int32_t dx = (FW * 1024) / DW;
    const int32_t dy = (FH * 1024) / DH;
    // Only the fire columns that the display samples are coloured: 0 .. (DW - 1) * dx / 1024.
    const auto shown = static_cast<int32_t>(
        ((static_cast<uint64_t>(DW - 1) * static_cast<uint32_t>(dx)) >> 10) + 1);
    int32_t colours[most_cells];
    gfx_stretch_plan plan;
    gfx_stretch_plan_init(&plan, shown, DW, dx, pixels);
    // Bottom row first: the present that follows reads the frame from the top, and finds the
    // rows written last still in the nearest cache. y * dy < DH * dy <= FH * 1024 < 2^31.
    int32_t drawn_fire_row = -1;
    for (int32_t y = DH - 1; y >= 0; y--) {
        int32_t* out = pixels + y * DS;
        const auto fire_row =
            static_cast<int32_t>((static_cast<uint32_t>(y) * static_cast<uint32_t>(dy)) >> 10);
        if (fire_row == drawn_fire_row) {
            std::memcpy(out, out + DS, static_cast<size_t>(DW) * sizeof(int32_t));
            continue;
        }
        const int32_t* in = FireBuff->pBitmap + fire_row * FS;
        colour_row(in, shown, ColorBuff, colours);
        gfx_stretch_row_FAST(&plan, colours, out);
        drawn_fire_row = fire_row;
    }
    return 1;
}
