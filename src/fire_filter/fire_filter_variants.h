// The variants of the fire's step and draw: the plain references, the fast code over one
// kernel set, and the table that chooses (fire_dispatch.cpp). Fire_Effect_Math and
// Fire_Effect_Draw forward to the table; the tests hold every set to the references.
#pragma once

#include <cstdint>

#include "fire_filter.h"
#include "fire_kernels.h"
#include "gfx_cpu.h"

// The plain references (fire_filter.cpp): word for word what the operations do.
int32_t Fire_Effect_Math_C(bitmap* FireBuff, int32_t GenerateNewLine);
int32_t Fire_Effect_Draw_C(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff);

// The fast step and draw (fire_filter_fast.cpp), plain C++ over the kernels of `k`; they
// give the same cells and the same pixels as the references.
int32_t Fire_Effect_Math_FAST(const fire_kernels* k, bitmap* FireBuff, int32_t GenerateNewLine);
int32_t Fire_Effect_Draw_FAST(const fire_kernels* k, bitmap* Display, bitmap* FireBuff,
                              int32_t* ColorBuff);

// The table, filled once (gfx_cpu.h): `chosen` is the kernel set that the operations use,
// null when vector code is off (the references run); sets() are every set that this build
// has and this processor runs, the plain one first.
const gfx_table<fire_kernels>& fire_kernel_table();
