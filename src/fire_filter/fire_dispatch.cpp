// The fire's table: the one place that knows both the references and the fast variants, and
// chooses once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fire_filter_variants.h"
#include "gfx_cpu.h"

namespace {

constexpr fire_kernels plain = {"C", fire_step_row_C, fire_colour_row_C, fire_ramp_colour_row_C,
                                nullptr};
#if defined(FBDEMO_X86)
constexpr fire_kernels sse2 = {"SSE2", fire_step_row_SSE2, fire_colour_row_C,
                               fire_ramp_colour_row_C, nullptr};
constexpr fire_kernels avx2 = {"AVX2", fire_step_row_AVX2, fire_colour_row_C,
                               fire_ramp_colour_row_AVX2, nullptr};
#elif defined(FBDEMO_NEON)
constexpr fire_kernels neon = {"NEON", fire_step_row_NEON, fire_colour_row_C,
                               fire_ramp_colour_row_C, fire_ramp_rows_NEON};
#endif

// The set written for `isa`, or null where the build has none.
const fire_kernels* set_for(gfx_isa isa) {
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

}  // namespace

const fire_kernels* fire_kernels_chosen() {
    static const fire_kernels* const chosen =
        gfx_isa_chosen() == gfx_isa::none ? nullptr : set_for(gfx_isa_chosen());
    return chosen;
}

std::span<const fire_kernels* const> fire_kernel_sets() {
    struct sets {
        std::array<const fire_kernels*, 4> at{};
        size_t count = 0;
    };
    static const sets all = [] {
        sets s;
        for (const gfx_isa isa : {gfx_isa::none, gfx_isa::sse2, gfx_isa::avx2, gfx_isa::neon}) {
            const fire_kernels* k = set_for(isa);
            if (k != nullptr && gfx_isa_runs(isa)) {
                s.at[s.count++] = k;
            }
        }
        return s;
    }();
    return {all.at.data(), all.count};
}

int32_t Fire_Effect_Math(bitmap* FireBuff, int32_t GenerateNewLine) {
    const fire_kernels* k = fire_kernels_chosen();
    return k != nullptr ? Fire_Effect_Math_FAST(k, FireBuff, GenerateNewLine)
                        : Fire_Effect_Math_C(FireBuff, GenerateNewLine);
}

int32_t Fire_Effect_Draw(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff) {
    const fire_kernels* k = fire_kernels_chosen();
    return k != nullptr ? Fire_Effect_Draw_FAST(k, Display, FireBuff, ColorBuff)
                        : Fire_Effect_Draw_C(Display, FireBuff, ColorBuff);
}
