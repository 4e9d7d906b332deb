// The fire's table: the one place that knows both the references and the fast variants, and
// chooses once.
#include <cstdint>
#include <span>

#include "fire_filter_variants.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"

namespace {

// The set written for `isa`, or null where the build has none. The draw of every set
// stretches with the library's kernels of the same instruction set.
const fire_kernels* set_for(gfx_isa isa) {
    switch (isa) {
        case gfx_isa::none: {
            // Static, so the returned address stays valid after the call. look_at_row and
            // step_row_bytes must be null or set together: the fast step tests only step_row_bytes
            // before it calls look_at_row.
            static const fire_kernels plain = {
                .gfx = gfx_kernels_for(isa),
                .step_row = fire_step_row_C,
                .look_at_row = nullptr,
                .step_row_bytes = nullptr,
                .color_row = fire_color_row_C,
                .ramp_color_row = fire_ramp_color_row_C,
                .ramp_rows = nullptr,
            };
            return &plain;
        }
#if defined(FBDEMO_X86)
        case gfx_isa::sse2: {
            // Only the step is vector code of this set's own. With ramp_rows null, the draw
            // colours a fire row once, stretches it and copies it to the other display rows that
            // show it.
            static const fire_kernels sse2 = {
                .gfx = gfx_kernels_for(isa),
                .step_row = fire_step_row_SSE2,
                .look_at_row = nullptr,
                .step_row_bytes = nullptr,
                .color_row = fire_color_row_C,
                .ramp_color_row = fire_ramp_color_row_C,
                .ramp_rows = nullptr,
            };
            return &sse2;
        }
        case gfx_isa::avx2: {
            // ramp_color_row computes the colours without reading the table beyond its alpha, so
            // the draw picks it only after fire_table_is_ramp accepts the table; other tables go
            // through color_row.
            static const fire_kernels avx2 = {
                .gfx = gfx_kernels_for(isa),
                .step_row = fire_step_row_AVX2,
                .look_at_row = fire_look_at_row_AVX2,
                .step_row_bytes = fire_step_row_bytes_AVX2,
                .color_row = fire_color_row_C,
                .ramp_color_row = fire_ramp_color_row_AVX2,
                .ramp_rows = nullptr,
            };
            return &avx2;
        }
#elif defined(FBDEMO_NEON)
        case gfx_isa::neon: {
            // ramp_rows needs a ramp table and plan.groups > 0. The two colour kernels still serve
            // every other draw, so they may not be null.
            static const fire_kernels neon = {
                .gfx = gfx_kernels_for(isa),
                .step_row = fire_step_row_NEON,
                .look_at_row = fire_look_at_row_NEON,
                .step_row_bytes = fire_step_row_bytes_NEON,
                .color_row = fire_color_row_C,
                .ramp_color_row = fire_ramp_color_row_C,
                .ramp_rows = fire_ramp_rows_NEON,
            };
            return &neon;
        }
#endif
        // An instruction set of the other architecture ends here, as its case is not compiled in.
        default:
            return nullptr;
    }
}

}  // namespace

const gfx_table<fire_kernels>& fire_kernel_table() {
    // Filled on the first call, so no other file's static initialisation has to come first.
    static const gfx_table<fire_kernels> table = gfx_fill_table(set_for);
    return table;
}

int32_t Fire_Effect_Math(bitmap* FireBuff, int32_t GenerateNewLine) {
    const fire_kernels* k = fire_kernel_table().chosen;
    // Either branch gives the same cells. A fire 12 columns wide reaches Fire_Effect_Math_C both
    // ways, since the fast step hands over widths below 16.
    return k != nullptr ? Fire_Effect_Math_FAST(k, FireBuff, GenerateNewLine)
                        : Fire_Effect_Math_C(FireBuff, GenerateNewLine);
}

int32_t Fire_Effect_Draw(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff) {
    const fire_kernels* k = fire_kernel_table().chosen;
    return k != nullptr ? Fire_Effect_Draw_FAST(k, Display, FireBuff, ColorBuff)
                        : Fire_Effect_Draw_C(Display, FireBuff, ColorBuff);
}
