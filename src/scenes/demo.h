// The demo's scenes and the sine table that they all read. (The program entry, its globals
// and its status-line colours belong to the show: demo_entry.h.)
#pragma once

#include <cstdint>
#include <cstdio>

#include "gfx_lib.h"

// The key with which the show loads its tile picture: pure white is transparent.
inline constexpr int32_t COLORKEY = 0x00FFFFFF;

extern int32_t sin_table[1024];

// The sine table (demo_sintable.cpp).
void Init_SinTable();

// Fire scenes and bouncing balls (demo_fire.cpp).
void Fire_Effect_1(bitmap* FireBuffer, int32_t* ColorBuffer, bitmap* Frame_bitmap,
                   FILE* Frame_Buffer, int32_t loop_cnt, int32_t cont_fire);
void Fire_Effect_2(bitmap* FireBuffer, int32_t* ColorBuffer, bitmap* Tiles_bitmap,
                   bitmap* Frame_bitmap, FILE* Frame_Buffer, int32_t loop_cnt);
// The balls' pace in frame n (1 .. loop_cnt) of the ball scene of loop_cnt frames: their speed
// (1/1024 pixel per frame count) and the frame counts between two balls.
struct ball_pace {
    int32_t speed;
    int32_t spacing;
};
ball_pace Fire_Effect_2_Pace(int32_t n, int32_t loop_cnt);
void Ball_Effect_1(bitmap* Tiles_bitmap, bitmap* Frame_bitmap, int32_t n_cnt, int32_t ball_spacing,
                   int32_t ball_speed);

// Tunnel (demo_tunnel.cpp).
void Tunnel_Effect_1(bitmap* Frame_bitmap, FILE* Frame_Buffer, int32_t loop_cnt);
void Effect_Ring(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia, int32_t colorwithalpha);

// Field effect (demo_field.cpp).
void Field_Effect_1(bitmap* Frame_bitmap, FILE* Frame_Buffer, int32_t loop_cnt);
void Effect_field(bitmap* Frame_bitmap, int32_t color_offs);
void Field_polygon(bitmap* Frame_bitmap, int32_t pos_x, int32_t pos_y, int32_t radius,
                   int32_t number_of_sides, int32_t colorwithalpha);

// Picture fade (demo_fade.cpp).
void Fade_Picture(FILE* Frame_Buffer, bitmap* Frame_bitmap, bitmap* src, int32_t fade_dir);
