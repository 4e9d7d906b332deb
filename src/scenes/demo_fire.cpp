// The fire scenes of the show: fire alone, fire with a stream of bouncing balls drawn over
// it, and the balls of one frame. All scenes share the show's fire buffer, so each one goes
// on burning where the one before left off.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "demo.h"
#include "fire_filter.h"
#include "gfx_blit_window.h"
#include "gfx_lib.h"

namespace {

constexpr int32_t FIRE_VIEW_WIDTH = 480;
constexpr int32_t FIRE_VIEW_HEIGHT = 120;
constexpr int32_t TILE_SIZE = 32;
constexpr int32_t BALL_WIDTH = 48;

// The drawn part of the fire: its top-left 480 x 120 cells. The bottom rows, the fuel row
// with its raw random values and the rows just above it, never reach the screen. A fire
// buffer smaller than that is shown whole, so that nothing is read outside it.
bitmap* make_fire_view(bitmap* FireBuffer) {
    if (FireBuffer == nullptr) {
        return nullptr;
    }
    return gfx_map_bitmap_from_buffer(FireBuffer, 0, 0,
                                      std::min(FIRE_VIEW_WIDTH, FireBuffer->width),
                                      std::min(FIRE_VIEW_HEIGHT, FireBuffer->height));
}

// Draws one ball: the 32 x 32 tile at the top left of the tiles picture, scaled to 48 x
// size_y, opaque pixels only, with its top-left corner at (pos_x, pos_y) of the frame.
//
// The ball is cut to the frame on all four sides (on frames of fewer than 567 rows the wave
// reaches below the last row), and every pixel that remains is exactly the pixel the whole
// ball would have drawn there. A tiles picture smaller than 32 x 32 gives a tile whose part
// outside the picture is transparent: nothing is read outside the picture.
void draw_ball(bitmap* Tiles_bitmap, bitmap* Frame_bitmap, int32_t pos_x, int32_t pos_y,
               int32_t size_y) {
    const int32_t x0 = std::max(pos_x, 0);
    const int32_t y0 = std::max(pos_y, 0);
    const int32_t x1 = std::min(pos_x + BALL_WIDTH, Frame_bitmap->width);
    const int32_t y1 = std::min(pos_y + size_y, Frame_bitmap->height);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const bool whole_tile = Tiles_bitmap->width >= TILE_SIZE && Tiles_bitmap->height >= TILE_SIZE;
    bitmap* Tile_1 =
        gfx_map_bitmap_from_buffer(Tiles_bitmap, 0, 0, std::min(TILE_SIZE, Tiles_bitmap->width),
                                   std::min(TILE_SIZE, Tiles_bitmap->height));
    if (Tile_1 == nullptr) {
        return;
    }
    bitmap* dst_rect = gfx_map_bitmap_from_buffer(Frame_bitmap, x0, y0, x1 - x0, y1 - y0);
    if (dst_rect != nullptr) {
        const bool whole_ball =
            x0 == pos_x && y0 == pos_y && x1 - x0 == BALL_WIDTH && y1 - y0 == size_y;
        if (whole_tile && whole_ball) {
            gfx_bitmap_copy_scaling_with_key(Tile_1, dst_rect);
        } else {
            gfx_copy_scaling_with_key_window(Tile_1, TILE_SIZE, TILE_SIZE, dst_rect, BALL_WIDTH,
                                             size_y, x0 - pos_x, y0 - pos_y);
        }
    }
    gfx_free_bitmap(dst_rect);
    gfx_free_bitmap(Tile_1);
}

}  // namespace

void Fire_Effect_1(bitmap* FireBuffer, int32_t* ColorBuffer, bitmap* Frame_bitmap,
                   FILE* Frame_Buffer, int32_t loop_cnt, int32_t cont_fire) {
    bitmap* FireBuffer_Cut = make_fire_view(FireBuffer);
    if (FireBuffer_Cut == nullptr) {
        return;
    }
    for (int32_t loopnum = 0; loopnum < loop_cnt; loopnum++) {
        Fire_Effect_Math(FireBuffer, cont_fire);
        Fire_Effect_Draw(Frame_bitmap, FireBuffer_Cut, ColorBuffer);
        gfx_update_frame(Frame_Buffer, Frame_bitmap);
    }
    gfx_free_bitmap(FireBuffer_Cut);
}

// Over the scene the balls come closer together and move faster: Spacing falls from 20 to
// exactly 5 on the last frame, Speed rises to 15360 (1/1024 pixel per frame count).
// n <= loop_cnt, so both quotients are small; the products are formed in 64 bits.
ball_pace Fire_Effect_2_Pace(int32_t n, int32_t loop_cnt) {
    const int64_t n64 = n;
    return {static_cast<int32_t>((n64 * 12288) / loop_cnt + 3072),
            static_cast<int32_t>(20 - (n64 * 15) / loop_cnt)};
}

// The fire draw covers the whole frame before the balls are drawn, so balls leave no trails.
void Fire_Effect_2(bitmap* FireBuffer, int32_t* ColorBuffer, bitmap* Tiles_bitmap,
                   bitmap* Frame_bitmap, FILE* Frame_Buffer, int32_t loop_cnt) {
    bitmap* FireBuffer_Cut = make_fire_view(FireBuffer);
    if (FireBuffer_Cut == nullptr) {
        return;
    }
    for (int32_t loopnum = 0; loopnum < loop_cnt; loopnum++) {
        const int32_t n = loopnum + 1;
        Fire_Effect_Math(FireBuffer, 1);
        Fire_Effect_Draw(Frame_bitmap, FireBuffer_Cut, ColorBuffer);
        const ball_pace pace = Fire_Effect_2_Pace(n, loop_cnt);
        Ball_Effect_1(Tiles_bitmap, Frame_bitmap, n, pace.spacing, pace.speed);
        gfx_update_frame(Frame_Buffer, Frame_bitmap);
    }
    gfx_free_bitmap(FireBuffer_Cut);
}

// Ball k (1 is the rightmost, the largest k the newest, nearest the left edge) stands at
//
//   pos_x = n_cnt * ball_speed / 1024 - k * ball_spacing * ball_speed / 1024
//   a     = (pos_x * 10240 / screen_width) & 1023       ten sine periods across the frame
//   pos_y = 150 * sin(a) / 1024 + 16 * sin(a) / 1024 + 400
//   size_y = 48 - 46 * sin(a & 511) / 1024               48 high mid-wave, flat at the turns
//
// every quotient truncated toward zero (a sine of -6 gives pos_y 400, not 398). A ball with
// pos_x + 64 >= screen_width has left the frame on the right and is skipped; so frames no
// wider than 64 pixels show no ball. A ball_spacing of 0 or less draws nothing. Products
// are formed in 64 bits, so no argument overflows; a ball wholly left of the frame (only
// possible with a negative speed) is skipped.
void Ball_Effect_1(bitmap* Tiles_bitmap, bitmap* Frame_bitmap, int32_t n_cnt, int32_t ball_spacing,
                   int32_t ball_speed) {
    if (Tiles_bitmap == nullptr || Frame_bitmap == nullptr || ball_spacing <= 0) {
        return;
    }
    const int32_t screen_width = Frame_bitmap->buffer_width;
    if (screen_width <= 64 || Frame_bitmap->width <= 64) {
        return;
    }
    const int32_t balls = n_cnt / ball_spacing;
    for (int32_t ball_cnt = 1; ball_cnt <= balls; ball_cnt++) {
        const int64_t pos_x = (int64_t{n_cnt} * ball_speed) / 1024 -
                              (int64_t{ball_cnt} * ball_spacing * ball_speed) / 1024;
        if (pos_x + 64 >= screen_width || pos_x + BALL_WIDTH <= 0) {
            continue;
        }
        const int64_t pos_a = (pos_x * 10240) / screen_width;
        const auto a = static_cast<int32_t>(pos_a & 1023);
        const int32_t s = sin_table[a];
        const int32_t t = sin_table[a & 511];
        const int32_t pos_y = (150 * s) / 1024 + (16 * s) / 1024 + 400;
        const int32_t size_y = 48 - (46 * t) / 1024;
        if (size_y <= 0) {
            continue;
        }
        draw_ball(Tiles_bitmap, Frame_bitmap, static_cast<int32_t>(pos_x), pos_y, size_y);
    }
}
