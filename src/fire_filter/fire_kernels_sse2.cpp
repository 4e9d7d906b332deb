// The fire's SSE2 kernel and its set, for every x86-64 processor.
#include "fire_kernels.h"

#if defined(FBDEMO_X86)
#include "fire_kernels_x86.h"

static int32_t fire_step_row_SSE2(int32_t* row, const int32_t* below, int32_t x_end,
                                  int32_t* old_left) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 1));
    return fire_step4(row, below, 2, x_end, left, old_left);
}

// The plain set with the SSE2 step.
const fire_kernels* fire_kernel_set_SSE2() {
    static const fire_kernels set =
        gfx_set_over(*fire_kernel_set_C(), &fire_kernels::gfx, gfx_kernel_set_SSE2(),
                     &fire_kernels::step_row, fire_step_row_SSE2);
    return &set;
}
#endif
