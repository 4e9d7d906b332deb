// The library's table: the one place that knows both the references and the fast variants.
// It picks among the kernel sets (each instruction set's file fills its own), chooses a set
// once, and holds the operations that have fast code, each forwarding to the reference or to
// the fast code over the chosen set.
#include <cstdint>
#include <span>

#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"

namespace {

constexpr gfx_sets<gfx_kernels> SETS = {
    .none = gfx_kernel_set_C,
#if defined(FBDEMO_X86)
    .sse2 = gfx_kernel_set_SSE2,
    .avx2 = gfx_kernel_set_AVX2,
#elif defined(FBDEMO_NEON)
    .neon = gfx_kernel_set_NEON,
#endif
};

}  // namespace

const gfx_kernels* gfx_kernels_for(gfx_isa isa) {
    return SETS(isa);
}

const gfx_table<gfx_kernels>& gfx_kernel_table() {
    static const gfx_table<gfx_kernels> table = gfx_fill_table(SETS);
    return table;
}

// The set is passed along as k, so one body of fast code serves every instruction set; a null
// choice selects the reference.
void gfx_clear_buffer(bitmap* dst, int32_t colorwithalpha) {
    if (const gfx_kernels* k = gfx_kernel_table().chosen) {
        gfx_clear_buffer_FAST(k, dst, colorwithalpha);
    } else {
        gfx_clear_buffer_C(dst, colorwithalpha);
    }
}

void gfx_set_alpha(bitmap* dst, int32_t alpha) {
    if (const gfx_kernels* k = gfx_kernel_table().chosen) {
        gfx_set_alpha_FAST(k, dst, alpha);
    } else {
        gfx_set_alpha_C(dst, alpha);
    }
}

// Even with a set chosen the reference may do the work: the fast copy hands empty or oversized
// sources back to gfx_bitmap_copy_scaling_with_key_C.
void gfx_bitmap_copy_scaling_with_key(bitmap* src, bitmap* dst) {
    if (const gfx_kernels* k = gfx_kernel_table().chosen) {
        gfx_bitmap_copy_scaling_with_key_FAST(k, src, dst);
    } else {
        gfx_bitmap_copy_scaling_with_key_C(src, dst);
    }
}

// The fast path takes its row width and row count from dst alone, so src must hold at least that
// many pixels and rows.
void gfx_bitmap_copy_with_alpha(bitmap* src, bitmap* dst) {
    if (const gfx_kernels* k = gfx_kernel_table().chosen) {
        gfx_bitmap_copy_with_alpha_FAST(k, src, dst);
    } else {
        gfx_bitmap_copy_with_alpha_C(src, dst);
    }
}

// Row operations need no wrapper around the kernel: the set's entry is called directly with the
// caller's arguments.
void gfx_alfa_line(int32_t* src_line, int32_t width, int32_t* dst_line) {
    const gfx_kernels* k = gfx_kernel_table().chosen;
    (k != nullptr ? k->blend_row : gfx_alfa_line_C)(src_line, width, dst_line);
}

void gfx_alfa_line_neon(int32_t* src_line, int32_t width, int32_t* dst_line) {
    const gfx_kernels* k = gfx_kernel_table().chosen;
    (k != nullptr ? k : gfx_kernel_set_C())->blend_groups(src_line, width, dst_line);
}
