// The graphics library: bitmaps and views, frame output and console set-up, the BMP loader,
// copies with scaling, alpha key and alpha blending, drawing primitives and the tile-map scroll.
//
// A pixel word is 0xAARRGGBB held in a signed 32-bit integer; on the little-endian target it
// lies in memory as blue, green, red, alpha, which is also the byte order of the device.
#pragma once

#include <cstdint>
#include <cstdio>

// Given to the BMP loader as its key: no colour key, every pixel gets the caller's alpha.
inline constexpr int32_t COLORKEY_NOT_IN_USE = static_cast<int32_t>(0xFF000000u);

// A pixel buffer (original == 1) or a view into another bitmap's pixels (original == 0).
// Pixel (x, y) is pBitmap[y * buffer_width + x].
struct bitmap {
    int32_t* pBitmap;
    int32_t width;
    int32_t height;
    int32_t buffer_width;
    int32_t color_key;
    int32_t color_key_in_use;
    int32_t original;
};

// The two headers of a BMP file, byte for byte as they lie in the file (little-endian).
#pragma pack(push, 1)
struct bmp_fileheader {
    uint16_t type;
    uint32_t size;
    uint32_t reserved;
    uint32_t offset;
};
struct bmp_info_header {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bits;
    uint32_t compression;
    uint32_t imagesize;
    int32_t xresolution;
    int32_t yresolution;
    uint32_t ncolours;
    uint32_t importantcolours;
};
#pragma pack(pop)
static_assert(sizeof(bmp_fileheader) == 14);
static_assert(sizeof(bmp_info_header) == 40);

// --- Bitmaps and frame output (gfx_bitmap.cpp) ---

// A new owning bitmap of x * y zero pixels, or null. Sizes that are zero or negative, and
// sizes whose byte count x * y * 4 does not fit a signed 32-bit value, are refused (null).
bitmap* gfx_create_buffer(int32_t x, int32_t y);
// A view of Buffer's pixels with its top-left corner at (x, y); null when out of memory.
// Views are not clipped: the rectangle must lie inside the parent.
bitmap* gfx_map_bitmap_from_buffer_with_color_key(bitmap* Buffer, int32_t x, int32_t y,
                                                  int32_t Width, int32_t height, int32_t Color_key,
                                                  int32_t Color_key_in_use);
bitmap* gfx_map_bitmap_from_buffer(bitmap* Buffer, int32_t x, int32_t y, int32_t width,
                                   int32_t height);
void gfx_free_bitmap(bitmap* pDelete);
void gfx_clear_buffer(bitmap* dst, int32_t colorwithalpha);
void gfx_set_alpha(bitmap* dst, int32_t alpha);
int32_t gfx_get_color_from_buffer(bitmap* src, int32_t x, int32_t y);
// Presents a frame: seek to byte 0, then one write of width * height words.
void gfx_update_frame(FILE* Frame_Buffer, bitmap* Frame_bitmap);
// Turns console blanking and the text cursor off (17 bytes), prints "Reconf display: Complete".
void gfx_init_display(FILE* disp_ctrl);

// --- BMP loader (gfx_bmp.cpp) ---
bitmap* gfx_load_bitmap(const char* FileName, int32_t alpha, int32_t colorkey);

// --- Blits and alpha blending (gfx_blit.cpp) ---
void gfx_bitmap_copy(bitmap* src, bitmap* dst);
// The two scaled copies stretch the whole source over the whole destination, nearest pixel.
// A source of 2097152 (2^31 / 1024) or more pixels across or down has no 10-bit fixed-point
// step; such a copy draws nothing. Pictures that wide can come from a file, so they are
// refused rather than left to overflow.
inline constexpr int32_t GFX_MAX_SCALED_SOURCE = INT32_MAX / 1024;
void gfx_bitmap_copy_scaling(bitmap src, bitmap dst);
void gfx_bitmap_copy_scaling_with_key(bitmap* src, bitmap* dst);
void gfx_bitmap_copy_with_alpha(bitmap* src, bitmap* dst);
void gfx_alfa_line(int32_t* src_line, int32_t width, int32_t* dst_line);
void gfx_alfa_line_neon(int32_t* src_line, int32_t width, int32_t* dst_line);
void gfx_dimm_buffer(bitmap* buffer, int32_t dimm_value);

// --- Drawing primitives (gfx_draw.cpp) ---
void gfx_put_pixel(bitmap* dst, int32_t x, int32_t y, int32_t colorwithaplha);
void gfx_draw_xline(int32_t* buffer, int32_t x1, int32_t x2, int32_t colorwithalpha);
void gfx_draw_line(bitmap* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t colorwithalpha);
void gfx_draw_line_dots(bitmap* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t colorwithalpha);
void gfx_fill_black_areas(bitmap* dst);
void gfx_fill_areas(bitmap* dst);

// --- Tile-map scroll (gfx_map.cpp) ---
void gfx_map_scroll(bitmap* dst_buffer, bitmap* tile_buffer, unsigned char* tile_map,
                    int32_t scroll, int32_t tile_dx, int32_t tile_dy, int32_t map_dx,
                    int32_t map_dy, int32_t map_start_x, int32_t map_start_y, int32_t map_width,
                    int32_t dst_buffer_width, int32_t tile_buffer_width);
