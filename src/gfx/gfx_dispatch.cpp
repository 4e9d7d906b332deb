// The library's table: the one place that knows both the references and the fast variants.
// It gathers the kernels into one set per instruction set, chooses a set once, and holds
// the operations that have fast code, each forwarding to the reference or to the fast code
// over the chosen set.
#include <cstdint>
#include <span>

#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"

namespace {

// Designated initialisers must keep the declaration order of gfx_kernels. A field left out still
// compiles but normally ends up as a null pointer, so a new kernel needs an entry in every set.
constexpr gfx_kernels PLAIN_KERNELS = {
    .isa = gfx_isa::none,
    .fill_row = gfx_fill_row_C,
    .set_alpha_row = gfx_set_alpha_row_C,
    .fade_row = gfx_fade_row_C,
    .blend_row = gfx_alfa_line_C,
    .blend_groups = gfx_alfa_line_neon_C,
    .stretch_plan_init = gfx_stretch_plan_init_C,
    .stretch_row = gfx_stretch_row_C,
    .stretch_row_keyed = gfx_stretch_row_keyed_C,
    .plot_points = gfx_plot_points_C,
    .plot_points_inside = gfx_plot_points_inside_C,
    .panel_row = gfx_panel_row_C,
};
#if defined(FBDEMO_X86)
// SSE2 has no permutation across words for the stretch, which stays plain.
constexpr gfx_kernels SSE2_KERNELS = {
    .isa = gfx_isa::sse2,
    .fill_row = gfx_fill_row_SSE2,
    .set_alpha_row = gfx_set_alpha_row_SSE2,
    .fade_row = gfx_fade_row_SSE2,
    .blend_row = gfx_blend_row_SSE2,
    .blend_groups = gfx_alfa_line_neon_C,
    .stretch_plan_init = gfx_stretch_plan_init_C,
    .stretch_row = gfx_stretch_row_C,
    .stretch_row_keyed = gfx_stretch_row_keyed_C,
    .plot_points = gfx_plot_points_SSE2,
    .plot_points_inside = gfx_plot_points_inside_SSE2,
    .panel_row = gfx_panel_row_SSE2,
};
// Borrowing SSE2 rows is sound because every processor with AVX2 also has SSE2. The plan
// initialiser and both stretch rows change together, since the rows read the plan that the
// initialiser filled.
constexpr gfx_kernels AVX2_KERNELS = {
    .isa = gfx_isa::avx2,
    .fill_row = gfx_fill_row_SSE2,
    .set_alpha_row = gfx_set_alpha_row_SSE2,
    .fade_row = gfx_fade_row_SSE2,
    .blend_row = gfx_blend_row_AVX2,
    .blend_groups = gfx_alfa_line_neon_C,
    .stretch_plan_init = gfx_stretch_plan_init_AVX2,
    .stretch_row = gfx_stretch_row_AVX2,
    .stretch_row_keyed = gfx_stretch_row_keyed_AVX2,
    .plot_points = gfx_plot_points_SSE2,
    .plot_points_inside = gfx_plot_points_inside_SSE2,
    .panel_row = gfx_panel_row_AVX2,
};
#elif defined(FBDEMO_NEON)
// The only set whose blend_groups is not the plain reference.
constexpr gfx_kernels NEON_KERNELS = {
    .isa = gfx_isa::neon,
    .fill_row = gfx_fill_row_NEON,
    .set_alpha_row = gfx_set_alpha_row_NEON,
    .fade_row = gfx_fade_row_NEON,
    .blend_row = gfx_blend_row_NEON,
    .blend_groups = gfx_blend_groups_NEON,
    .stretch_plan_init = gfx_stretch_plan_init_NEON,
    .stretch_row = gfx_stretch_row_NEON,
    .stretch_row_keyed = gfx_stretch_row_keyed_NEON,
    .plot_points = gfx_plot_points_NEON,
    .plot_points_inside = gfx_plot_points_inside_NEON,
    .panel_row = gfx_panel_row_NEON,
};
#endif

}  // namespace

// Null means the build holds no such set, for example neon asked for on x86. A non-null result
// says only that the set was compiled in, not that this processor can run it. The sets are
// constants with static storage, so the pointers stay valid and are never freed.
const gfx_kernels* gfx_kernels_for(gfx_isa isa) {
    switch (isa) {
        case gfx_isa::none:
            return &PLAIN_KERNELS;
#if defined(FBDEMO_X86)
        case gfx_isa::sse2:
            return &SSE2_KERNELS;
        case gfx_isa::avx2:
            return &AVX2_KERNELS;
#elif defined(FBDEMO_NEON)
        case gfx_isa::neon:
            return &NEON_KERNELS;
#endif
        default:
            return nullptr;
    }
}

// The table is filled on the first call, which C++ makes safe between threads, and every later
// call returns the same object.
const gfx_table<gfx_kernels>& gfx_kernel_table() {
    static const gfx_table<gfx_kernels> table = gfx_fill_table(gfx_kernels_for);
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

// Works in whole groups of eight: at width 20 it blends 16 pixels and leaves the last 4 alone.
void gfx_alfa_line_neon(int32_t* src_line, int32_t width, int32_t* dst_line) {
    const gfx_kernels* k = gfx_kernel_table().chosen;
    (k != nullptr ? k->blend_groups : gfx_alfa_line_neon_C)(src_line, width, dst_line);
}
