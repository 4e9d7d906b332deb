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
            static const fire_kernels plain = {
                gfx_kernels_for(isa), fire_step_row_C,        nullptr, nullptr,
                fire_colour_row_C,    fire_ramp_colour_row_C, nullptr};
            return &plain;
        }
#if defined(FBDEMO_X86)
        case gfx_isa::sse2: {
            static const fire_kernels sse2 = {
                gfx_kernels_for(isa), fire_step_row_SSE2,     nullptr, nullptr,
                fire_colour_row_C,    fire_ramp_colour_row_C, nullptr};
            return &sse2;
        }
        case gfx_isa::avx2: {
            static const fire_kernels avx2 = {gfx_kernels_for(isa),
                                              fire_step_row_AVX2,
                                              fire_look_at_row_AVX2,
                                              fire_step_row_bytes_AVX2,
                                              fire_colour_row_C,
                                              fire_ramp_colour_row_AVX2,
                                              nullptr};
            return &avx2;
        }
#elif defined(FBDEMO_NEON)
        case gfx_isa::neon: {
            static const fire_kernels neon = {gfx_kernels_for(isa),  fire_step_row_NEON,
                                              fire_look_at_row_NEON, fire_step_row_bytes_NEON,
                                              fire_colour_row_C,     fire_ramp_colour_row_C,
                                              fire_ramp_rows_NEON};
            return &neon;
        }
#endif
        default:
            return nullptr;
    }
}

}  // namespace

const gfx_table<fire_kernels>& fire_kernel_table() {
    static const gfx_table<fire_kernels> table = gfx_fill_table(set_for);
    return table;
}

int32_t Fire_Effect_Math(bitmap* FireBuff, int32_t GenerateNewLine) {
    const fire_kernels* k = fire_kernel_table().chosen;
    return k != nullptr ? Fire_Effect_Math_FAST(k, FireBuff, GenerateNewLine)
                        : Fire_Effect_Math_C(FireBuff, GenerateNewLine);
}

int32_t Fire_Effect_Draw(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff) {
    const fire_kernels* k = fire_kernel_table().chosen;
    return k != nullptr ? Fire_Effect_Draw_FAST(k, Display, FireBuff, ColorBuff)
                        : Fire_Effect_Draw_C(Display, FireBuff, ColorBuff);
}
