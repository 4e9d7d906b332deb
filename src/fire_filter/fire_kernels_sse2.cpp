// The fire's SSE2 kernels, for every x86-64 processor.
#include "fire_kernels.h"

#if defined(FBDEMO_X86)
#include "fire_kernels_x86.h"

int32_t fire_step_row_SSE2(int32_t* row, const int32_t* below, int32_t x_end, int32_t* old_left) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 1));
    return fire_step4(row, below, 2, x_end, left, old_left);
}
#endif
