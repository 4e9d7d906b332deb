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

constexpr gfx_kernels plain = {
    gfx_isa::none,           gfx_fill_row_C,       gfx_set_alpha_row_C,     gfx_fade_row_C,
    gfx_alfa_line_C,         gfx_alfa_line_neon_C, gfx_stretch_plan_init_C, gfx_stretch_row_C,
    gfx_stretch_row_keyed_C, gfx_plot_points_C,    gfx_plot_points_inside_C};
#if defined(FBDEMO_X86)
// SSE2 has no permutation across words for the stretch, which stays plain.
constexpr gfx_kernels sse2 = {
    gfx_isa::sse2,           gfx_fill_row_SSE2,    gfx_set_alpha_row_SSE2,     gfx_fade_row_SSE2,
    gfx_alfa_line_SSE2,      gfx_alfa_line_neon_C, gfx_stretch_plan_init_C,    gfx_stretch_row_C,
    gfx_stretch_row_keyed_C, gfx_plot_points_SSE2, gfx_plot_points_inside_SSE2};
constexpr gfx_kernels avx2 = {gfx_isa::avx2,
                              gfx_fill_row_SSE2,
                              gfx_set_alpha_row_SSE2,
                              gfx_fade_row_SSE2,
                              gfx_alfa_line_AVX2,
                              gfx_alfa_line_neon_C,
                              gfx_stretch_plan_init_AVX2,
                              gfx_stretch_row_AVX2,
                              gfx_stretch_row_keyed_AVX2,
                              gfx_plot_points_SSE2,
                              gfx_plot_points_inside_SSE2};
#elif defined(FBDEMO_NEON)
constexpr gfx_kernels neon = {gfx_isa::neon,
                              gfx_fill_row_NEON,
                              gfx_set_alpha_row_NEON,
                              gfx_fade_row_NEON,
                              gfx_alfa_line_NEON,
                              gfx_alfa_line_neon_NEON,
                              gfx_stretch_plan_init_NEON,
                              gfx_stretch_row_NEON,
                              gfx_stretch_row_keyed_NEON,
                              gfx_plot_points_NEON,
                              gfx_plot_points_inside_NEON};
#endif

}  // namespace

const gfx_kernels* gfx_kernels_for(gfx_isa isa) {
    switch (isa) {
        case gfx_isa::none:
            return &plain;
#if defined(FBDEMO_X86)
        case gfx_isa::sse2:
            return &sse2;
        case gfx_isa::avx2:
            return &avx2;
#elif defined(FBDEMO_NEON)
        case gfx_isa::neon:
            return &neon;
#endif
        default:
            return nullptr;
    }
}

const gfx_table<gfx_kernels>& gfx_kernel_table() {
    static const gfx_table<gfx_kernels> table = gfx_fill_table(gfx_kernels_for);
    return table;
}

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

void gfx_bitmap_copy_scaling_with_key(bitmap* src, bitmap* dst) {
    if (const gfx_kernels* k = gfx_kernel_table().chosen) {
        gfx_bitmap_copy_scaling_with_key_FAST(k, src, dst);
    } else {
        gfx_bitmap_copy_scaling_with_key_C(src, dst);
    }
}

void gfx_bitmap_copy_with_alpha(bitmap* src, bitmap* dst) {
    if (const gfx_kernels* k = gfx_kernel_table().chosen) {
        gfx_bitmap_copy_with_alpha_FAST(k, src, dst);
    } else {
        gfx_bitmap_copy_with_alpha_C(src, dst);
    }
}

void gfx_alfa_line(int32_t* src_line, int32_t width, int32_t* dst_line) {
    const gfx_kernels* k = gfx_kernel_table().chosen;
    (k != nullptr ? k->alfa_line : gfx_alfa_line_C)(src_line, width, dst_line);
}

void gfx_alfa_line_neon(int32_t* src_line, int32_t width, int32_t* dst_line) {
    const gfx_kernels* k = gfx_kernel_table().chosen;
    (k != nullptr ? k->alfa_line_neon : gfx_alfa_line_neon_C)(src_line, width, dst_line);
}
