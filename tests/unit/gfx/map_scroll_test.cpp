// The tile-map scroll: whole tiles from a sheet, opaque pixels only, tile 0 empty.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx_lib.h"
#include "test_bitmaps.h"

namespace {

using Bitmap = fbtest::BitmapPtr;

constexpr int32_t TILE_DX = 2;
constexpr int32_t TILE_DY = 3;
constexpr int32_t BACK = 0x00ABCDEF;

// A sheet of 256 tiles of 2 x 3 pixels; every pixel is opaque and names its own place,
// 0xFF000000 | x << 8 | y, so each copied pixel shows where it came from.
Bitmap make_sheet(int32_t tiles = 256) {
    Bitmap sheet(gfx_create_buffer(tiles * TILE_DX, TILE_DY));
    for (int32_t y = 0; y < TILE_DY; y++) {
        for (int32_t x = 0; x < sheet->width; x++) {
            sheet->pBitmap[y * sheet->width + x] = static_cast<int32_t>(0xFF000000u) | x << 8 | y;
        }
    }
    return sheet;
}

int32_t sheet_pixel(int32_t x, int32_t y) {
    return static_cast<int32_t>(0xFF000000u) | x << 8 | y;
}

// A destination of 4 x 2 cells, filled with BACK.
Bitmap make_dst() {
    Bitmap dst(gfx_create_buffer(4 * TILE_DX, 2 * TILE_DY));
    gfx_clear_buffer(dst.get(), BACK);
    return dst;
}

// The cell at (cx, cy) of dst holds tile n of the sheet, pixel for pixel.
void expect_cell(const bitmap* dst, int32_t cx, int32_t cy, int32_t n) {
    for (int32_t y = 0; y < TILE_DY; y++) {
        for (int32_t x = 0; x < TILE_DX; x++) {
            const int32_t want = n == 0 ? BACK : sheet_pixel(n * TILE_DX + x, y);
            EXPECT_EQ(fbtest::pixel(dst, cx * TILE_DX + x, cy * TILE_DY + y), want)
                << "cell " << cx << ", " << cy << " pixel " << x << ", " << y;
        }
    }
}

void scroll(bitmap* dst, bitmap* sheet, std::vector<unsigned char>& map, int32_t map_dx,
            int32_t map_dy, int32_t start_x, int32_t start_y, int32_t map_width) {
    gfx_map_scroll(dst, sheet, map.data(), 0, TILE_DX, TILE_DY, map_dx, map_dy, start_x, start_y,
                   map_width, 0, 0);
}

TEST(MapScroll, DrawsTheWindowsCellsFromTheSheet) {
    struct Case {
        const char* what;
        std::vector<unsigned char> map;  // 6 columns x 3 rows
        int32_t map_dx, map_dy, start_x, start_y;
        std::vector<int32_t> cells;  // expected tiles of the 4 x 2 destination, row by row
    };
    const std::vector<Case> cases = {
        {"zeros draw nothing",
         std::vector<unsigned char>(18, 0),
         4,
         2,
         0,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"tile 1 and tile 200 (bytes are unsigned)",
         {1, 200, 0, 255, 0, 0,  //
          0, 0, 3, 0, 0, 0,      //
          0, 0, 0, 0, 0, 0},
         4,
         2,
         0,
         0,
         {1, 200, 0, 255, 0, 0, 3, 0}},
        {"the window's origin picks the cells, not where they land",
         {0, 0, 0, 7, 8, 9,  //
          0, 0, 0, 4, 5, 6,  //
          0, 0, 0, 1, 2, 3},
         3,
         2,
         3,
         1,
         {4, 5, 6, 0, 1, 2, 3, 0}},
        {"map_dx 0", std::vector<unsigned char>(18, 1), 0, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"map_dy 0", std::vector<unsigned char>(18, 1), 4, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative window",
         std::vector<unsigned char>(18, 1),
         -1,
         2,
         0,
         0,
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    Bitmap sheet = make_sheet();
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap dst = make_dst();
        scroll(dst.get(), sheet.get(), c.map, c.map_dx, c.map_dy, c.start_x, c.start_y, 6);
        for (int32_t i = 0; i < 8; i++) {
            expect_cell(dst.get(), i % 4, i / 4, c.cells[i]);
        }
    }
}

TEST(MapScroll, KeepsTheDestinationWhereTheTileIsNotOpaque) {
    Bitmap sheet = make_sheet();
    // Tile 2: one pixel almost opaque, one transparent white, one opaque black.
    sheet->pBitmap[0 * sheet->width + 4] = static_cast<int32_t>(0xFE112233u);
    sheet->pBitmap[1 * sheet->width + 5] = 0x00FFFFFF;
    sheet->pBitmap[2 * sheet->width + 4] = static_cast<int32_t>(0xFF000000u);
    Bitmap dst = make_dst();
    std::vector<unsigned char> map = {2};
    scroll(dst.get(), sheet.get(), map, 1, 1, 0, 0, 1);
    EXPECT_EQ(fbtest::pixel(dst.get(), 0, 0), BACK);
    EXPECT_EQ(fbtest::pixel(dst.get(), 1, 1), BACK);
    EXPECT_EQ(fbtest::pixel(dst.get(), 0, 2), static_cast<int32_t>(0xFF000000u));
    EXPECT_EQ(fbtest::pixel(dst.get(), 1, 0), sheet_pixel(5, 0));
}

TEST(MapScroll, WorksThroughViewsWithTheirOwnStrides) {
    Bitmap sheet_parent = make_sheet();
    Bitmap parent(gfx_create_buffer(20, 10));
    gfx_clear_buffer(parent.get(), BACK);
    bitmap* dst = gfx_map_bitmap_from_buffer(parent.get(), 3, 2, 2 * TILE_DX, TILE_DY);
    std::vector<unsigned char> map = {5, 6};
    scroll(dst, sheet_parent.get(), map, 2, 1, 0, 0, 2);
    EXPECT_EQ(fbtest::pixel(parent.get(), 3, 2), sheet_pixel(10, 0));
    EXPECT_EQ(fbtest::pixel(parent.get(), 6, 4), sheet_pixel(13, 2));
    EXPECT_EQ(fbtest::pixel(parent.get(), 2, 2), BACK);
    EXPECT_EQ(fbtest::pixel(parent.get(), 7, 2), BACK);
    gfx_free_bitmap(dst);
}

// Cells whose tile lies beyond the sheet, or whose place lies beyond the destination, are
// left out instead of reading or writing past the bitmaps (exact-size buffers, so the
// sanitizer build sees any stray access).
TEST(MapScroll, LeavesOutCellsThatDoNotFit) {
    Bitmap sheet = make_sheet(4);  // tiles 0 to 3 only
    Bitmap dst = make_dst();
    std::vector<unsigned char> map = {3, 4, 255, 1, 2,  //
                                      1, 1, 1,   1, 1,  //
                                      1, 1, 1,   1, 1};
    scroll(dst.get(), sheet.get(), map, 5, 3, 0, 0, 5);
    const int32_t cells[8] = {3, 0, 0, 1, 1, 1, 1, 1};
    for (int32_t i = 0; i < 8; i++) {
        expect_cell(dst.get(), i % 4, i / 4, cells[i]);
    }
}

}  // namespace
