// The tile-map scroll: a window of a map of one-byte tile numbers drawn in whole tiles from
// the destination's top-left corner. Tile n (1 to 255) is the tile_dx x tile_dy rectangle of
// the sheet at (n * tile_dx, 0); tile 0 is an empty cell and its slot in the sheet is never
// drawn. Map cell (map_start_x + i, map_start_y + j) lands at (i * tile_dx, j * tile_dy).
#include <cstddef>
#include <cstdint>

#include "gfx_lib.h"

namespace {
// True when the w x h rectangle at (x, y) lies inside b. Views are not clipped, so a cell
// whose tile or whose place would reach outside its bitmap is left out rather than written
// past the bitmap's pixels.
bool inside(const bitmap* b, int64_t x, int64_t y, int64_t w, int64_t h) {
    return x >= 0 && y >= 0 && x + w <= b->width && y + h <= b->height;
}
}  // namespace

// scroll, dst_buffer_width and tile_buffer_width are part of the interface but not read: the
// strides come from the two bitmaps. Each non-empty cell makes a view of its tile and one of
// its place, copies the tile's opaque pixels (alpha 255) and frees both views; a cell whose
// views cannot be made is skipped. The caller keeps the window inside the map.
void gfx_map_scroll(bitmap* dst_buffer, bitmap* tile_buffer, unsigned char* tile_map,
                    [[maybe_unused]] int32_t scroll, int32_t tile_dx, int32_t tile_dy,
                    int32_t map_dx, int32_t map_dy, int32_t map_start_x, int32_t map_start_y,
                    int32_t map_width, [[maybe_unused]] int32_t dst_buffer_width,
                    [[maybe_unused]] int32_t tile_buffer_width) {
    if (map_dx <= 0 || map_dy <= 0 || tile_dx <= 0 || tile_dy <= 0) {
        return;
    }
    const unsigned char* pTile_map_ystart =
        tile_map + (static_cast<ptrdiff_t>(map_start_y) * map_width + map_start_x);
    for (int32_t map_y = 0; map_y < map_dy; map_y++) {
        for (int32_t map_x = 0; map_x < map_dx; map_x++) {
            const int32_t tile_number = pTile_map_ystart[map_x];
            if (tile_number == 0) {
                continue;
            }
            const int64_t tile_x = static_cast<int64_t>(tile_number) * tile_dx;
            const int64_t dst_x = static_cast<int64_t>(map_x) * tile_dx;
            const int64_t dst_y = static_cast<int64_t>(map_y) * tile_dy;
            if (!inside(tile_buffer, tile_x, 0, tile_dx, tile_dy) ||
                !inside(dst_buffer, dst_x, dst_y, tile_dx, tile_dy)) {
                continue;
            }
            bitmap* tile_bitmap = gfx_map_bitmap_from_buffer_with_color_key(
                tile_buffer, static_cast<int32_t>(tile_x), 0, tile_dx, tile_dy, -1, 0);
            bitmap* dst_bitmap = gfx_map_bitmap_from_buffer_with_color_key(
                dst_buffer, static_cast<int32_t>(dst_x), static_cast<int32_t>(dst_y), tile_dx,
                tile_dy, -1, 0);
            if (tile_bitmap != nullptr && dst_bitmap != nullptr) {
                gfx_bitmap_copy_scaling_with_key(tile_bitmap, dst_bitmap);
            }
            gfx_free_bitmap(dst_bitmap);
            gfx_free_bitmap(tile_bitmap);
        }
        pTile_map_ystart += map_width;
    }
}
