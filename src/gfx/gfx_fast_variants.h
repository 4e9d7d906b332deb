// The variants of the library's operations that have fast code: the plain references, the
// fast code over one kernel set (kernels/gfx_kernels.h), and the table (gfx_dispatch.cpp)
// that chooses once. The operations of gfx_lib.h forward to the table; the tests hold every
// kernel set to the references.
#pragma once

#include <cstdint>
#include <span>

#include "gfx_kernels.h"
#include "gfx_lib.h"

// --- The plain references: word for word what the operations do ---
void gfx_clear_buffer_C(bitmap* dst, int32_t colorwithalpha);
void gfx_set_alpha_C(bitmap* dst, int32_t alpha);
void gfx_bitmap_copy_with_alpha_C(bitmap* src, bitmap* dst);
void gfx_bitmap_copy_scaling_with_key_C(bitmap* src, bitmap* dst);

// --- The fast ones (gfx_fast.cpp), plain C++ over the kernels of `k` ---
void gfx_clear_buffer_FAST(const gfx_kernels* k, bitmap* dst, int32_t colorwithalpha);
void gfx_set_alpha_FAST(const gfx_kernels* k, bitmap* dst, int32_t alpha);
void gfx_bitmap_copy_with_alpha_FAST(const gfx_kernels* k, bitmap* src, bitmap* dst);
void gfx_bitmap_copy_scaling_with_key_FAST(const gfx_kernels* k, bitmap* src, bitmap* dst);

// --- The table ---
// The set written for `isa` (gfx_isa::none: the plain kernels), or null where the build has
// none; asked for only where the processor runs `isa` (gfx_isa_runs).
const gfx_kernels* gfx_kernels_for(gfx_isa isa);
// The table, filled once (gfx_cpu.h): `chosen` is the set that the operations use, null when
// vector code is off or the build has none (the references run); sets() are every set that
// this build has and this processor runs, the plain one first.
const gfx_table<gfx_kernels>& gfx_kernel_table();
