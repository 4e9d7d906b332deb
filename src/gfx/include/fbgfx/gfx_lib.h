/* fbgfx: a small software graphics library for 32-bit pixel frames on the Linux frame buffer.
 * Bitmaps and views, frame output and console set-up, a BMP loader, copies with scaling,
 * alpha key and alpha blending, lines and span fills, a tile-map scroll (and, in
 * fire_filter.h, a fire). Plain C (C89 and later) and C++ (C++98 and later): records and free
 * functions, no global state the caller sees. Not thread-safe: no two calls may touch the same
 * pixels at once.
 *
 * A pixel word is 0xAARRGGBB held in a signed 32-bit integer: alpha 0xFF is opaque, 0 is
 * transparent. On a little-endian machine it lies in memory as blue, green, red, alpha, which
 * is also the byte order of the device. Nothing clips unless said: views and copies must lie
 * inside their bitmaps. A bitmap argument must not be null unless said.
 *
 * Vector code (SSE2/AVX2 on x86-64, NEON on ARM) is chosen once, at the first call, from what
 * the processor has; every variant gives the same pixels. FBDEMO_NO_SIMD=1 in the environment
 * runs the plain code, FBDEMO_NO_AVX2=1 drops AVX2 alone. */
#ifndef FBGFX_GFX_LIB_H
#define FBGFX_GFX_LIB_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(__GNUC__)
#define FBGFX_API __attribute__((visibility("default")))
#else
#define FBGFX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of these headers: a release that only mends is a new PATCH, one that adds names
 * (in a new version node of the shared library) a new MINOR, one that breaks a program built
 * against an older one a new MAJOR (and a new soname). FBGFX_VERSION is the three as one
 * number, to compare with gfx_version(). */
#define FBGFX_VERSION_MAJOR 1
#define FBGFX_VERSION_MINOR 1
#define FBGFX_VERSION_PATCH 0
#define FBGFX_VERSION_ENCODE(major, minor, patch) ((major)*10000 + (minor)*100 + (patch))
#define FBGFX_VERSION \
    FBGFX_VERSION_ENCODE(FBGFX_VERSION_MAJOR, FBGFX_VERSION_MINOR, FBGFX_VERSION_PATCH)

/* Given to the BMP loaders as their key: no colour key, every pixel gets the caller's alpha.
 * The word 0xFF000000. */
#define COLORKEY_NOT_IN_USE ((int32_t)-0x01000000)

/* A pixel buffer (original == 1: owns pBitmap) or a view into another bitmap's pixels
 * (original == 0). Pixel (x, y) is pBitmap[y * buffer_width + x], (0, 0) at the top left. */
typedef struct bitmap {
    int32_t* pBitmap;
    int32_t width;
    int32_t height;
    int32_t buffer_width;
    int32_t color_key;
    int32_t color_key_in_use;
    int32_t original;
} bitmap;

/* The two headers of a BMP file, byte for byte as they lie in the file (little-endian). */
#pragma pack(push, 1)
typedef struct bmp_fileheader {
    uint16_t type;
    uint32_t size;
    uint32_t reserved;
    uint32_t offset;
} bmp_fileheader;
typedef struct bmp_info_header {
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
} bmp_info_header;
#pragma pack(pop)
/* The sizes checked where the compiler reads them: a static assertion from C11 and C++11 on,
 * before those an array type whose size is negative when the check fails. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define FBGFX_SIZE_CHECK(name, condition, text) static_assert(condition, text)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define FBGFX_SIZE_CHECK(name, condition, text) _Static_assert(condition, text)
#else
#define FBGFX_SIZE_CHECK(name, condition, text) typedef char name[(condition) ? 1 : -1]
#endif
FBGFX_SIZE_CHECK(fbgfx_bmp_fileheader_is_14_bytes, sizeof(bmp_fileheader) == 14,
                 "the BMP file header is 14 bytes");
FBGFX_SIZE_CHECK(fbgfx_bmp_info_header_is_40_bytes, sizeof(bmp_info_header) == 40,
                 "the BMP info header is 40 bytes");
#undef FBGFX_SIZE_CHECK

/* --- The library's version --- */

/* The version of the library that runs, as FBGFX_VERSION_ENCODE gives it: a program built
 * against headers of a newer MINOR than the library it runs with compares it with
 * FBGFX_VERSION to learn so (added in 1.1: a program that calls it needs a library of 1.1 or
 * later to start at all). */
FBGFX_API int32_t gfx_version(void);

/* --- Bitmaps and frame output --- */

/* A new owning bitmap of x * y zero pixels (color_key 0x00FFFFFF), released with
 * gfx_free_bitmap; null when out of memory, when a size is 0 or negative, or when the byte
 * count x * y * 4 does not fit int32_t or exceeds the memory the system reports available. */
FBGFX_API bitmap* gfx_create_buffer(int32_t x, int32_t y);
/* A view of Buffer's Width x height pixels at (x, y), with the given key and flag; it shares
 * Buffer's pixels, which must outlive it. Not clipped: the rectangle must lie inside Buffer.
 * Released with gfx_free_bitmap (the record only); null when out of memory. */
FBGFX_API bitmap* gfx_map_bitmap_from_buffer_with_color_key(bitmap* Buffer, int32_t x, int32_t y,
                                                            int32_t Width, int32_t height,
                                                            int32_t Color_key,
                                                            int32_t Color_key_in_use);
/* The same view with the key -1 (matches no pixel) and the flag 0. */
FBGFX_API bitmap* gfx_map_bitmap_from_buffer(bitmap* Buffer, int32_t x, int32_t y, int32_t width,
                                             int32_t height);
/* Releases the record, and its pixels when it owns them (original == 1). Null: nothing. */
FBGFX_API void gfx_free_bitmap(bitmap* pDelete);
/* Sets every pixel of dst's width x height to colorwithalpha. Null: nothing. */
FBGFX_API void gfx_clear_buffer(bitmap* dst, int32_t colorwithalpha);
/* Gives every pixel the alpha byte alpha & 0xFF; the colour bytes stay. Null: nothing. */
FBGFX_API void gfx_set_alpha(bitmap* dst, int32_t alpha);
/* The pixel word at (x, y), which must lie inside src. */
FBGFX_API int32_t gfx_get_color_from_buffer(bitmap* src, int32_t x, int32_t y);
/* Presents a frame: seeks Frame_Buffer to byte 0, then writes width * height words from
 * pBitmap in one write (buffer_width is not used: pass an owning bitmap). Errors ignored. */
FBGFX_API void gfx_update_frame(FILE* Frame_Buffer, bitmap* Frame_bitmap);
/* Turns the Linux console's blanking and text cursor off (17 bytes to disp_ctrl) and prints
 * "Reconf display: Complete" on standard output. Null stream: nothing. */
FBGFX_API void gfx_init_display(FILE* disp_ctrl);

/* --- BMP loaders: 24-bit uncompressed files, rows bottom-up, padded to 4 bytes --- */

/* Loads the file FileName into a new owning bitmap (release with gfx_free_bitmap), printing
 * its diagnostic lines on standard output; null when the file cannot be opened or used. With
 * colorkey == COLORKEY_NOT_IN_USE every pixel gets the alpha byte alpha & 0xFF; otherwise a
 * pixel whose colour equals colorkey gets alpha 0 and every other one 0xFF. */
FBGFX_API bitmap* gfx_load_bitmap(const char* FileName, int32_t alpha, int32_t colorkey);
/* The same parser over the size bytes at data, printing nothing: the same bitmap, or null
 * with *reason (when reason is not null) set to a static text saying why, e.g. "bmp header
 * incomplete". Never reads outside data; missing pixel bytes read as 0xFF (white). */
FBGFX_API bitmap* gfx_read_bitmap(const void* data, size_t size, int32_t alpha, int32_t colorkey,
                                  const char** reason);

/* --- Blits and alpha blending (source and destination must not overlap) --- */

/* Copies dst's width x height pixels, all 32 bits, from src's top-left corner. */
FBGFX_API void gfx_bitmap_copy(bitmap* src, bitmap* dst);
/* A source GFX_MAX_SCALED_SOURCE or more pixels across or down has no 10-bit fixed-point
 * step: the two scaled copies draw nothing from it. */
#define GFX_MAX_SCALED_SOURCE (INT32_MAX / 1024)
/* Stretches all of src over all of dst, nearest pixel (dst (x, y) samples src
 * (x * dx / 1024, y * dy / 1024)); writes colour & 0x00FFFFFF (alpha 0) unless it equals
 * src.color_key. The records are copies; the pixels written are dst's. */
FBGFX_API void gfx_bitmap_copy_scaling(bitmap src, bitmap dst);
/* Stretches all of src over all of dst as above, storing only opaque samples (alpha 0xFF),
 * all 32 bits; the rest of dst stays. */
FBGFX_API void gfx_bitmap_copy_scaling_with_key(bitmap* src, bitmap* dst);
/* Blends src onto dst row by row with gfx_alfa_line, over dst's width x height. */
FBGFX_API void gfx_bitmap_copy_with_alpha(bitmap* src, bitmap* dst);
/* Blends width source words onto dst_line: alpha 0xFF copies, 0 leaves the destination,
 * otherwise each channel is (a * s + (255 - a) * d) >> 8 and the result is opaque. */
FBGFX_API void gfx_alfa_line(int32_t* src_line, int32_t width, int32_t* dst_line);
/* The blend without shortcuts, on whole groups of 8 words (the last width % 8 are left):
 * every channel (a * s + (255 - a) * d) >> 8, the destination's alpha byte kept. */
FBGFX_API void gfx_alfa_line_neon(int32_t* src_line, int32_t width, int32_t* dst_line);
/* Lowers each colour channel of every non-zero pixel by dimm_value, not below 0; the alpha
 * byte stays. A dimm_value of 0 or less leaves the pixels as they are. */
FBGFX_API void gfx_dimm_buffer(bitmap* buffer, int32_t dimm_value);

/* --- Drawing primitives: positions step in 10-bit fixed point, truncating toward zero --- */

/* Sets pixel (x, y) when it lies inside dst; elsewhere nothing. */
FBGFX_API void gfx_put_pixel(bitmap* dst, int32_t x, int32_t y, int32_t colorwithaplha);
/* Sets buffer[x] for every x from x1 to x2, both included, either order. Not clipped: the
 * span must lie inside the row that buffer points into. */
FBGFX_API void gfx_draw_xline(int32_t* buffer, int32_t x1, int32_t x2, int32_t colorwithalpha);
/* A connected line of spans from the upper end down to the row above the lower end (a
 * horizontal pair of ends: the whole span). Clipped to the bitmap. */
FBGFX_API void gfx_draw_line(bitmap* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t colorwithalpha);
/* One dot per row on the same rows as gfx_draw_line: an outline for gfx_fill_areas. */
FBGFX_API void gfx_draw_line_dots(bitmap* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                  int32_t colorwithalpha);
/* In each row, every 0 pixel takes the last non-zero pixel to its left. */
FBGFX_API void gfx_fill_black_areas(bitmap* dst);
/* In each row, a non-zero pixel opens an area of its colour and the next equal one closes it
 * (and is cleared): a polygon outline of dots becomes the filled polygon. */
FBGFX_API void gfx_fill_areas(bitmap* dst);

/* --- Tile-map scroll --- */

/* Draws map_dx x map_dy cells of the byte map tile_map (map_width cells a row), from cell
 * (map_start_x, map_start_y), at dst's top-left corner: tile n (1 to 255) is the tile_dx x
 * tile_dy rectangle at (n * tile_dx, 0) of tile_buffer, copied where opaque; 0 is empty. A
 * cell whose tile or place falls outside its bitmap is skipped. scroll and the two widths
 * are not read. */
FBGFX_API void gfx_map_scroll(bitmap* dst_buffer, bitmap* tile_buffer, unsigned char* tile_map,
                              int32_t scroll, int32_t tile_dx, int32_t tile_dy, int32_t map_dx,
                              int32_t map_dy, int32_t map_start_x, int32_t map_start_y,
                              int32_t map_width, int32_t dst_buffer_width,
                              int32_t tile_buffer_width);

#ifdef __cplusplus
}
#endif

#endif
