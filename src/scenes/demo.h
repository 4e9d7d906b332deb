// The demo: the program entry, the show sequence and its scenes, and the sine table.
#pragma once

#include <cstdint>
#include <cstdio>

#include "gfx_lib.h"

#define STRING_LEN 100
#define RESET "\033[0m"
#define RED "\033[31m"
#define GREEN "\033[32m"

// The key with which the show loads its tile picture: pure white is transparent.
inline constexpr int32_t COLORKEY = 0x00FFFFFF;

extern char TXT_Display[10];
extern FILE* txt_disp;
extern FILE* Frame_Buffer;
extern char* String;
extern int32_t sin_table[1024];

// The program entry (called by the tiny main()). Returns the process's exit status.
int demo_main(int args, char** arg);

// The sine table (demo_sintable.cpp).
void Init_SinTable();

// Fire scenes and bouncing balls (demo_fire.cpp).
void Fire_Effect_1(bitmap* FireBuffer, int32_t* ColorBuffer, bitmap* Frame_bitmap,
                   FILE* Frame_Buffer, int32_t loop_cnt, int32_t cont_fire);
void Fire_Effect_2(bitmap* FireBuffer, int32_t* ColorBuffer, bitmap* Tiles_bitmap,
                   bitmap* Frame_bitmap, FILE* Frame_Buffer, int32_t loop_cnt);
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
