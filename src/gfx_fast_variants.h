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
int32_t Fire_Effect_Math_C(bitmap* FireBuff, int32_t GenerateNewLine);
int32_t Fire_Effect_Draw_C(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff);
void Effect_Ring_C(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                   int32_t colorwithalpha);

// --- Fast variants (vector code where the processor has it, plain C++ elsewhere) ---
void gfx_clear_buffer_FAST(bitmap* dst, int32_t colorwithalpha);
void gfx_set_alpha_FAST(bitmap* dst, int32_t alpha);
void gfx_alfa_line_FAST(const int32_t* src_line, int32_t width, int32_t* dst_line);
void gfx_bitmap_copy_scaling_with_key_FAST(bitmap* src, bitmap* dst);
int32_t Fire_Effect_Math_FAST(bitmap* FireBuff, int32_t GenerateNewLine);
int32_t Fire_Effect_Draw_FAST(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff);
void Effect_Ring_FAST(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                      int32_t colorwithalpha);

// --- Row kernels shared by the fast variants ---
// dst[x] = src[(x * step) >> 10] for x = 0 .. n - 1: a nearest-sample stretch of one row.
// step >= 0, and every index reached, ((n - 1) * step) >> 10, must lie below src_width.
void gfx_stretch_row_FAST(const int32_t* src, int32_t src_width, int32_t* dst, int32_t n,
                          int32_t step);
// True when every one of the first n words has the alpha byte 0xFF.
bool gfx_row_opaque_FAST(const int32_t* row, int32_t n);
