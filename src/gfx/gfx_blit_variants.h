// The variants behind the blits: a plain reference (_C) of each operation that has vector
// code, and the vector code itself where the build has it. gfx_blit.cpp chooses between them.
#pragma once

#include <cstdint>

void gfx_alfa_line_neon_C(const int32_t* src_line, int32_t width, int32_t* dst_line);

#if defined(__ARM_NEON)
#define FBDEMO_HAVE_NEON 1
void gfx_alfa_line_neon_NEON(const int32_t* src_line, int32_t width, int32_t* dst_line);
#endif
