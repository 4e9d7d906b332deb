// Scene frames as the show draws them, shared by the host benchmarks and the armhf
// instruction-count driver: the balls of one frame of the ball scene and the tunnel's ring
// list once it is full.
#pragma once

#include <cstdint>

#include "demo.h"
#include "gfx_lib.h"

namespace fbbench {

// The balls of frame n of the ball scene of loop_cnt frames, with the speed and spacing that
// the scene gives them: frame 650 of 650 draws 22 balls.
inline void draw_balls(bitmap* Frame_bitmap, bitmap* Tiles_bitmap, int32_t n, int32_t loop_cnt) {
    const int32_t speed = (n * 12288) / loop_cnt + 3072;
    const int32_t spacing = 20 - (n * 15) / loop_cnt;
    Ball_Effect_1(Tiles_bitmap, Frame_bitmap, n, spacing, speed);
}

// The tunnel's ring list once it is full (from its 151st frame on): 150 rings of sizes 400,
// 420, ..., 3380, born on the ellipse around the centre.
struct Rings {
    int32_t x[150], y[150], dia[150];
    Rings(int32_t W, int32_t H) {
        const int32_t loops = 300;
        for (int32_t i = 0; i < 150; i++) {
            const int32_t born = loops - 1 - i;
            const int32_t angle = ((born % 50) * 1024) / 50;
            x[i] = W / 2 + (sin_table[angle] * 450) / 4096;
            y[i] = H / 2 + (sin_table[(angle + 256) & 1023] * 100) / 4096;
            dia[i] = 400 + 20 * i;
        }
    }
};

}  // namespace fbbench
