// Pixels, spans, lines, dotted lines and the two row fills.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "gfx_lib.h"
#include "test_bitmaps.h"

namespace {

using fbtest::BitmapPtr;
using fbtest::make_bitmap;
using fbtest::Pixel;
using fbtest::PixelSet;
using fbtest::row_words;
using fbtest::set_pixels;

// Columns xa..xb of row y.
PixelSet span(int32_t y, int32_t xa, int32_t xb) {
    PixelSet s;
    for (int32_t x = xa; x <= xb; x++) {
        s.insert({x, y});
    }
    return s;
}

PixelSet join(std::initializer_list<PixelSet> parts) {
    PixelSet s;
    for (const auto& p : parts) {
        s.insert(p.begin(), p.end());
    }
    return s;
}

// (0, 0), then (k - 1, k) and (k, k) on each row k = 1 .. 9.
PixelSet diagonal_19() {
    PixelSet s{{0, 0}};
    for (int32_t k = 1; k <= 9; k++) {
        s.insert({k - 1, k});
        s.insert({k, k});
    }
    return s;
}

constexpr int32_t COLOR = static_cast<int32_t>(0xFF0000C0u);

struct LineCase {
    int32_t x1, y1, x2, y2;
    PixelSet expect;
};

// Draws each line on a fresh w x h bitmap and compares the pixels it set.
template <typename Draw>
void check_lines(Draw draw, int32_t w, int32_t h, const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        auto b = make_bitmap(w, h);
        draw(b.get(), c.x1, c.y1, c.x2, c.y2, COLOR);
        EXPECT_EQ(set_pixels(b.get()), c.expect)
            << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
    }
}

}  // namespace

TEST(PutPixel, SetsOnlyPixelsInsideTheBitmap) {
    auto b = make_bitmap(7, 5);
    for (const Pixel& p :
         std::vector<Pixel>{{7, 0}, {-1, 0}, {0, -1}, {0, 5}, {INT32_MIN, 2}, {3, INT32_MAX}}) {
        gfx_put_pixel(b.get(), p.first, p.second, COLOR);
        EXPECT_TRUE(set_pixels(b.get()).empty()) << p.first << "," << p.second;
    }
    gfx_put_pixel(b.get(), 6, 4, COLOR);
    EXPECT_EQ(set_pixels(b.get()), (PixelSet{{6, 4}}));
    EXPECT_EQ(b->pBitmap[34], COLOR);
}

TEST(PutPixel, OnAViewClipsToTheViewNotTheParentRow) {
    auto parent = make_bitmap(10, 4);
    BitmapPtr view(gfx_map_bitmap_from_buffer(parent.get(), 2, 1, 4, 2));
    gfx_put_pixel(view.get(), 4, 0, COLOR);   // the parent's (6, 1): outside the view
    gfx_put_pixel(view.get(), -1, 1, COLOR);  // the parent's (1, 2)
    EXPECT_TRUE(set_pixels(parent.get()).empty());
    gfx_put_pixel(view.get(), 3, 1, COLOR);
    EXPECT_EQ(set_pixels(parent.get()), (PixelSet{{5, 2}}));
}

TEST(DrawXline, CoversBothEndsInEitherOrder) {
    struct Case {
        int32_t x1, x2, lo, hi;
    };
    for (const Case& c :
         {Case{5, 2, 2, 5}, Case{2, 5, 2, 5}, Case{3, 3, 3, 3}, Case{-2, 1, -2, 1}}) {
        std::vector<int32_t> row(12, 0);
        int32_t* mid = row.data() + 4;  // negative offsets reach left of the pointer
        gfx_draw_xline(mid, c.x1, c.x2, COLOR);
        for (int32_t x = -4; x < 8; x++) {
            EXPECT_EQ(mid[x], (x >= c.lo && x <= c.hi) ? COLOR : 0)
                << "ends " << c.x1 << "," << c.x2 << " offset " << x;
        }
    }
}

TEST(DrawLine, SetsTheSpansOfTheLine) {
    const std::vector<LineCase> cases = {
        {0, 0, 10, 10, diagonal_19()},
        {10, 10, 0, 0, diagonal_19()},
        // x_steps 51200: row 1 reaches offset 50; row 2 is the end's row.
        {0, 0, 100, 2, join({span(0, 0, 0), span(1, 0, 50)})},
        {100, 2, 0, 0, join({span(0, 0, 0), span(1, 0, 50)})},
        // x_steps -1280: offsets -1, -2, -3 (-3.75 truncates to -3, not -4).
        {5, 0, 0, 4, join({span(0, 5, 5), span(1, 4, 5), span(2, 3, 4), span(3, 2, 3)})},
        {0, 4, 5, 0, join({span(0, 5, 5), span(1, 4, 5), span(2, 3, 4), span(3, 2, 3)})},
        // x_steps 102: the offset stays 0 down to row 9.
        {0, 0, 1, 10,
         [] {
             PixelSet s;
             for (int32_t y = 0; y < 10; y++)
                 s.insert({0, y});
             return s;
         }()},
        {3, 7, 0, 7, span(7, 0, 3)},
        {0, 7, 3, 7, span(7, 0, 3)},
        {4, 4, 4, 4, span(4, 4, 4)},
    };
    check_lines(gfx_draw_line, 120, 12, cases);
}

TEST(DrawLine, LinesSpanningTheWholeIntegerRangeClipExactly) {
    // Ends at the limits of 32-bit coordinates: the slope and the offsets must not overflow.
    PixelSet column5, diagonal;
    for (int32_t y = 0; y < 6; y++) {
        column5.insert({5, y});
        // x_steps is exactly 1024, so row y holds x = y - 1 and x = y.
        if (y > 0)
            diagonal.insert({y - 1, y});
        diagonal.insert({y, y});
    }
    const std::vector<LineCase> cases = {
        {INT32_MIN, 3, INT32_MAX, 3, span(3, 0, 7)},
        {5, INT32_MIN, 5, INT32_MAX, column5},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, diagonal},
        {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, diagonal},
        {INT32_MIN, -7, INT32_MAX, -7, {}},
    };
    check_lines(gfx_draw_line, 8, 6, cases);
}

TEST(DrawLineDots, OneDotPerRowAboveTheLowerEnd) {
    PixelSet diagonal10;
    for (int32_t k = 0; k < 10; k++)
        diagonal10.insert({k, k});
    const std::vector<LineCase> cases = {
        {0, 0, 10, 10, diagonal10},
        {10, 10, 0, 0, diagonal10},
        {5, 0, 0, 4, PixelSet{{5, 0}, {4, 1}, {3, 2}, {2, 3}}},
        {3, 7, 0, 7, span(7, 0, 3)},  // a horizontal pair of ends gives the whole span
        {-5, 7, 200, 7, span(7, 0, 119)},
    };
    check_lines(gfx_draw_line_dots, 120, 12, cases);
}

// Lines and dotted lines with ends far outside a small bitmap set exactly the pixels that the
// same lines set in the matching window of a bitmap large enough to hold them whole. The small
// bitmap is a view with a guard ring around it, so clipping must keep to the view's own size.
TEST(DrawLine, ClippedToASmallBitmapLikeTheUnboundedLine) {
    constexpr int32_t BIG = 1201, W = 17, H = 11, OX = 592, OY = 595;
    auto big = make_bitmap(BIG, BIG);
    auto parent = make_bitmap(W + 4, H + 4);
    BitmapPtr small(gfx_map_bitmap_from_buffer(parent.get(), 2, 2, W, H));
    BitmapPtr window(gfx_map_bitmap_from_buffer(big.get(), OX, OY, W, H));
    std::mt19937 rng(20261222);
    std::uniform_int_distribution<int32_t> coord(0, BIG - 1);
    std::uniform_int_distribution<int32_t> near(-3, W + 3);
    for (int i = 0; i < 4000; i++) {
        int32_t x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        switch (i % 4) {
            case 1:  // one end near the window
                x1 = OX + near(rng);
                y1 = OY + near(rng);
                break;
            case 2:  // horizontal through the window's rows
                y1 = y2 = OY + near(rng);
                break;
            case 3:  // steep, crossing the window's columns
                x1 = OX + near(rng);
                x2 = OX + near(rng);
                break;
            default:
                break;
        }
        const bool dots = (i / 4) % 2 == 1;
        const int32_t color = static_cast<int32_t>(rng() | 1u);
        gfx_clear_buffer(parent.get(), 0);
        gfx_clear_buffer(window.get(), 0);
        if (dots) {
            gfx_draw_line_dots(small.get(), x1 - OX, y1 - OY, x2 - OX, y2 - OY, color);
            gfx_draw_line_dots(big.get(), x1, y1, x2, y2, color);
        } else {
            gfx_draw_line(small.get(), x1 - OX, y1 - OY, x2 - OX, y2 - OY, color);
            gfx_draw_line(big.get(), x1, y1, x2, y2, color);
        }
        for (int32_t y = 0; y < H; y++) {
            ASSERT_EQ(row_words(small.get(), y), row_words(window.get(), y))
                << (dots ? "dots " : "line ") << "(" << x1 - OX << "," << y1 - OY << ")-("
                << x2 - OX << "," << y2 - OY << ") row " << y;
        }
        // Nothing outside the view: the guard ring stays 0.
        const PixelSet inside = set_pixels(small.get());
        PixelSet all = set_pixels(parent.get());
        for (const Pixel& p : inside)
            all.erase({p.first + 2, p.second + 2});
        ASSERT_TRUE(all.empty()) << "written outside the view";
    }
}

TEST(Draw, BitmapsWithoutPixelsAreLeftUnchanged) {
    constexpr int32_t GUARD = 0x5A5A5A5A;
    for (const auto& [w, h] : std::vector<Pixel>{{0, 4}, {4, 0}, {-3, 4}, {4, -3}, {0, 0}}) {
        std::vector<int32_t> words(64, GUARD);
        words[17] = 0;  // the second word of the first row: a fill would overwrite it
        bitmap b{words.data() + 16, w, h, 4, 0, 0, 0};
        gfx_put_pixel(&b, 0, 0, COLOR);
        gfx_draw_line(&b, -5, -5, 5, 5, COLOR);
        gfx_draw_line(&b, -5, 0, 5, 0, COLOR);
        gfx_draw_line_dots(&b, -5, -5, 5, 5, COLOR);
        gfx_draw_line_dots(&b, -5, 0, 5, 0, COLOR);
        gfx_fill_black_areas(&b);
        gfx_fill_areas(&b);
        std::vector<int32_t> expect(64, GUARD);
        expect[17] = 0;
        EXPECT_EQ(words, expect) << w << "x" << h;
    }
}

TEST(FillBlackAreas, ZerosTakeTheLastColorToTheirLeft) {
    using Row = std::vector<int32_t>;
    const int32_t a = static_cast<int32_t>(0xFF000005u);
    const std::vector<std::pair<Row, Row>> cases = {
        {{0, 0, 5, 0, 0, 7, 0}, {0, 0, 5, 5, 5, 7, 7}},
        {{0, 0, 0}, {0, 0, 0}},
        {{a, 0, 5, 0}, {a, a, 5, 5}},
    };
    for (const auto& [in, out] : cases) {
        auto b = make_bitmap(static_cast<int32_t>(in.size()), 1);
        std::copy(in.begin(), in.end(), b->pBitmap);
        gfx_fill_black_areas(b.get());
        EXPECT_EQ(row_words(b.get(), 0), out);
    }
    // Rows are independent: the colour at the end of a row does not carry into the next.
    auto b = make_bitmap(2, 2);
    b->pBitmap[0] = 5;
    gfx_fill_black_areas(b.get());
    EXPECT_EQ(row_words(b.get(), 0), (Row{5, 5}));
    EXPECT_EQ(row_words(b.get(), 1), (Row{0, 0}));
}

TEST(FillAreas, FillsBetweenPairsOfEqualPixels) {
    using Row = std::vector<int32_t>;
    // 5 and 0x01000005 differ in alpha alone: they are different colours.
    const int32_t a = static_cast<int32_t>(0x01000005u);
    const std::vector<std::pair<Row, Row>> cases = {
        {{0, 5, 0, 0, 5, 0}, {0, 5, 5, 5, 0, 0}},
        {{5, 5}, {5, 0}},
        {{0, 5, 0, 0}, {0, 5, 5, 5}},
        {{0, 5, 0, 7, 0, 5, 0}, {0, 5, 5, 7, 7, 5, 5}},
        {{5, 0, a, 0, 5}, {5, 5, a, a, 5}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& [in, out] : cases) {
        auto b = make_bitmap(static_cast<int32_t>(in.size()), 1);
        std::copy(in.begin(), in.end(), b->pBitmap);
        gfx_fill_areas(b.get());
        EXPECT_EQ(row_words(b.get(), 0), out);
    }
}

TEST(Fills, OnAViewLeaveTheRestOfTheParentRowAlone) {
    // Parent rows: 3 | 0 5 0 0 | 0 0 ; the view covers columns 1..4 of rows 1 and 2.
    for (const bool areas : {false, true}) {
        auto parent = make_bitmap(7, 4);
        for (int32_t y = 1; y <= 2; y++) {
            parent->pBitmap[y * 7 + 0] = 3;
            parent->pBitmap[y * 7 + 2] = 5;
        }
        BitmapPtr view(gfx_map_bitmap_from_buffer(parent.get(), 1, 1, 4, 2));
        if (areas) {
            gfx_fill_areas(view.get());
        } else {
            gfx_fill_black_areas(view.get());
        }
        const std::vector<int32_t> inner = {3, 0, 5, 5, 5, 0, 0};
        for (int32_t y = 0; y < 4; y++) {
            const std::vector<int32_t> expect =
                (y == 1 || y == 2) ? inner : std::vector<int32_t>(7, 0);
            EXPECT_EQ(row_words(parent.get(), y), expect)
                << (areas ? "areas" : "black") << " row " << y;
        }
    }
}
