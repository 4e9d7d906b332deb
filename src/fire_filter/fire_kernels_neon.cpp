// The fire's NEON kernels, for the board.
#include "fire_kernels.h"

#if defined(FBDEMO_NEON)
#include <arm_neon.h>

// Four cells at a time while the loads stay within column x_end + 2.
int32_t fire_step_row_NEON(int32_t* row, const int32_t* below, int32_t x_end, int32_t* old_left) {
    int32_t x = 2;
    int32x4_t left = vld1q_s32(row + x - 1);
    for (; x + 4 <= x_end; x += 4) {
        const int32x4_t right = vld1q_s32(row + x + 1);
        const int32x4_t bl = vld1q_s32(below + x - 1);
        const int32x4_t b = vld1q_s32(below + x);
        const int32x4_t br = vld1q_s32(below + x + 1);
        int32x4_t sum = vshlq_n_s32(vaddq_s32(left, right), 7);
        sum = vaddq_s32(sum, vshlq_n_s32(vaddq_s32(bl, br), 8));
        sum = vmlaq_n_s32(sum, b, 1294);
        // Truncation toward zero: a negative sum gets 2047 added before the shift.
        const int32x4_t bias =
            vreinterpretq_s32_u32(vshrq_n_u32(vreinterpretq_u32_s32(vshrq_n_s32(sum, 31)), 21));
        const int32x4_t out = vminq_s32(vshrq_n_s32(vaddq_s32(sum, bias), 11), vdupq_n_s32(255));
        left = vld1q_s32(row + x + 3);
        vst1q_s32(row + x, out);
    }
    *old_left = vgetq_lane_s32(left, 0);
    return x;
}
#endif
