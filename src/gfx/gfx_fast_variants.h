// The fast variants of the operations that every frame of the show spends its time in, each
// beside the plain reference (_C) that it must equal word for word. The operation's own
// function chooses between them (see gfx_cpu.h): the fast one runs unless vector code is
// switched off with FBDEMO_NO_SIMD=1. The tests run both on random inputs and compare.
#pragma once

#include <cstdint>

#include "gfx_lib.h"

// --- Plain references: the straightforward code, word for word what the operations do ---
void gfx_clear_buffer_C(bitmap* dst, int32_t colorwithalpha);
void gfx_set_alpha_C(bitmap* dst, int32_t alpha);
void gfx_alfa_line_C(const int32_t* src_line, int32_t width, int32_t* dst_line);
void gfx_bitmap_copy_scaling_with_key_C(bitmap* src, bitmap* dst);
void Effect_Ring_C(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                   int32_t colorwithalpha);

// --- Fast variants (vector code where the processor has it, plain C++ elsewhere) ---
void gfx_clear_buffer_FAST(bitmap* dst, int32_t colorwithalpha);
void gfx_set_alpha_FAST(bitmap* dst, int32_t alpha);
void gfx_alfa_line_FAST(const int32_t* src_line, int32_t width, int32_t* dst_line);
void gfx_bitmap_copy_scaling_with_key_FAST(bitmap* src, bitmap* dst);
void Effect_Ring_FAST(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                      int32_t colorwithalpha);

// --- Row kernels shared by the fast variants ---
// The alpha rewrite of one row of n words: each keeps its low 24 bits under the top byte `top`.
void gfx_set_alpha_row_FAST(int32_t* p, int32_t n, uint32_t top);
// A nearest-sample stretch of rows, worked out once for all the rows of a copy:
// dst[x] = src[(x * step) >> 10] for x = 0 .. n - 1, with step >= 0 and every index reached,
// ((n - 1) * step) >> 10, below src_width. For an enlarging step (at most 1024) the eight
// samples of a group of eight destination words lie within eight consecutive source words,
// so the plan holds, per group, the first of them and where each of the eight comes from;
// the vector code then does a group with one load, one permutation and one store. Groups that
// would read past the row's end, and rows longer than the tables, are done plainly. The
// groups start after `lead` plain words, chosen so that the groups' stores are aligned.
struct gfx_stretch_plan {
    static constexpr int32_t most_groups = 512;  // 4096 destination words
    int32_t n = 0;
    int32_t step = 0;
    int32_t lead = 0;    // destination words done plainly before the first group
    int32_t groups = 0;  // the groups that the tables cover, from word lead on
    int32_t base[most_groups];
#if defined(__ARM_NEON)
    uint8_t bytes[most_groups][32];  // source byte of each destination byte, for vtbl
#else
    uint64_t lanes[most_groups];  // source word (0 .. 7) of each destination word, a byte each
#endif
};
// dst_row is the first destination row (only its address is used, for the alignment).
void gfx_stretch_plan_init(gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                           const int32_t* dst_row);
void gfx_stretch_row_FAST(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst);
// The same stretch keyed on alpha: only samples with the alpha byte 0xFF are stored. True
// when every sample was opaque, so that the whole row was written.
bool gfx_stretch_row_keyed_FAST(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst);
