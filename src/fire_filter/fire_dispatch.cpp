// The fire's table: the one place that knows both the references and the fast variants; it
// picks among the kernel sets (each instruction set's file fills its own) and chooses once.
#include <cstdint>
#include <span>

#include "fire_filter_variants.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"

namespace {

constexpr gfx_sets<fire_kernels> SETS = {
    .none = fire_kernel_set_C,
#if defined(FBDEMO_X86)
    .sse2 = fire_kernel_set_SSE2,
    .avx2 = fire_kernel_set_AVX2,
#elif defined(FBDEMO_NEON)
    .neon = fire_kernel_set_NEON,
#endif
};

}  // namespace

const gfx_table<fire_kernels>& fire_kernel_table() {
    static const gfx_table<fire_kernels> table = gfx_fill_table(SETS);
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
