// Scene frames as the show draws them, shared by the host benchmarks and the armhf
// instruction-count driver: the balls of one frame of the ball scene and the tunnel's ring
// list once it is full.
#pragma once

#include <cstdint>

#include "demo.h"
#include "gfx_lib.h"

namespace fbbench {

// The balls of frame n of the ball scene, placed as the show places them (the wave of ten
// periods across the frame, the squash from the sine's magnitude), each drawn with the keyed
// scaled copy: frame 650 of 650 draws 22 balls.
inline void draw_balls(bitmap* Frame_bitmap, bitmap* Tiles_bitmap, int32_t n, int32_t loop_cnt) {
    const int32_t speed = (n * 12288) / loop_cnt + 3072;
    const int32_t spacing = 20 - (n * 15) / loop_cnt;
    const int32_t screen_width = Frame_bitmap->buffer_width;
    const int32_t balls = n / spacing;
    for (int32_t k = 1; k <= balls; k++) {
        const int32_t pos_x = (n * speed) / 1024 - (k * spacing * speed) / 1024;
        const int32_t a = ((pos_x * 10240) / screen_width) & 1023;
        if (pos_x + 64 >= screen_width) {
            continue;
        }
        bitmap* tile = gfx_map_bitmap_from_buffer(Tiles_bitmap, 0, 0, 32, 32);
        const int32_t s = sin_table[a];
        const int32_t pos_y = (150 * s) / 1024 + (16 * s) / 1024 + 400;
        const int32_t size_y = 48 - (46 * sin_table[a & 511]) / 1024;
        bitmap* dst = gfx_map_bitmap_from_buffer(Frame_bitmap, pos_x, pos_y, 48, size_y);
        gfx_bitmap_copy_scaling_with_key(tile, dst);
        gfx_free_bitmap(dst);
        gfx_free_bitmap(tile);
    }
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
