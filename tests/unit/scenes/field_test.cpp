// The field: the fan of sectors and the filled polygon blended over it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "demo.h"
#include "gfx_lib.h"
#include "stdout_capture.h"
#include "test_bitmaps.h"

namespace {

using Bitmap = fbtest::BitmapPtr;

Bitmap make_frame(int32_t w, int32_t h) {
    Init_SinTable();
    Bitmap b(gfx_create_buffer(w, h));
    if (!b) {
        ADD_FAILURE() << "cannot allocate " << w << " x " << h;
    }
    return b;
}

std::vector<int32_t> pixels(const bitmap* b) {
    return std::vector<int32_t>(b->pBitmap, b->pBitmap + b->width * b->height);
}

constexpr int32_t DARK_RED = static_cast<int32_t>(0xFF800000u);

// Where the 17 rays end on a 1680 x 1050 frame (centre (840, 1049)). The top row holds the
// ends of the rays' mirror images, so ray 11 ends left of the centre and ray 5 right of it.
struct RayEnd {
    int32_t x2, y2;
};
constexpr RayEnd RAY_ENDS[17] = {{0, 1049},   {0, 883},    {0, 703},    {0, 489},    {0, 209},
                                 {1539, 0},   {1273, 0},   {1047, 0},   {840, 0},    {633, 0},
                                 {407, 0},    {141, 0},    {1679, 210}, {1679, 490}, {1679, 703},
                                 {1679, 884}, {1679, 1049}};

TEST(Field, FanMatchesTheRayEndTableAndLeavesNoPixelBlack) {
    Bitmap frame = make_frame(1680, 1050);
    Effect_field(frame.get(), 0);

    // The same picture drawn from the table: each ray with its colour 32 + 7a, the left
    // column coloured above every ray that ends there, then the fill.
    Bitmap expect = make_frame(1680, 1050);
    for (int32_t a = 0; a < 17; a++) {
        const int32_t color = 32 + 7 * a;
        gfx_draw_line(expect.get(), 840, 1049, RAY_ENDS[a].x2, RAY_ENDS[a].y2, color);
        if (RAY_ENDS[a].x2 == 0) {
            gfx_draw_line(expect.get(), 0, RAY_ENDS[a].y2, 0, 0, color);
        }
    }
    gfx_fill_black_areas(expect.get());

    const auto got = pixels(frame.get());
    ASSERT_EQ(got, pixels(expect.get()));
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_NE(got[i], 0) << "pixel " << i % 1680 << ", " << i / 1680;
    }
    // Across the top row the colours run in reverse: ray 11's colour from column 141,
    // ray 5's from column 1539 to the right edge.
    EXPECT_EQ(fbtest::pixel(frame.get(), 141, 0), 32 + 7 * 11);
    EXPECT_EQ(fbtest::pixel(frame.get(), 1679, 0), 32 + 7 * 5);
    // color_offs shifts every ray's colour.
    Bitmap shifted = make_frame(1680, 1050);
    Effect_field(shifted.get(), 100);
    EXPECT_EQ(fbtest::pixel(shifted.get(), 0, 1049), 132);
}

// The side lines of the scene's pentagon (radius 200), printed every frame.
const std::string PENTAGON_LINES =
    "1: x1 = 1, y1 = 200, x2 = 138, y2 = 11, a = 0\n"
    "1: x1 = 138, y1 = 11, x2 = 361, y2 = 83, a = 1\n"
    "1: x1 = 361, y1 = 83, x2 = 361, y2 = 316, a = 2\n"
    "1: x1 = 361, y1 = 316, x2 = 139, y2 = 390, a = 3\n"
    "1: x1 = 139, y1 = 390, x2 = 1, y2 = 201, a = 4\n";

TEST(Field, PentagonPrintsItsFiveSides) {
    Bitmap frame = make_frame(1680, 1050);
    const std::string out =
        fbtest::capture_stdout([&] { Field_polygon(frame.get(), 640, 400, 200, 5, DARK_RED); });
    EXPECT_EQ(out, PENTAGON_LINES);
}

TEST(Field, PentagonFillRowsAndBlend) {
    // A frame of some colour: the pentagon replaces it inside, leaves it everywhere else.
    constexpr int32_t BACK = 0x00123456;
    Bitmap frame = make_frame(1680, 1050);
    gfx_clear_buffer(frame.get(), BACK);
    fbtest::capture_stdout([&] { Field_polygon(frame.get(), 640, 400, 200, 5, DARK_RED); });

    // Square coordinates (sx, sy) sit at frame (440 + sx, 200 + sy).
    auto sq = [&](int sx, int sy) { return fbtest::pixel(frame.get(), 440 + sx, 200 + sy); };
    auto run = [&](int sy) {
        // [first, last] of the filled run in square row sy, or {-1, -1}; fails on a gap.
        int first = -1, last = -1;
        for (int sx = 0; sx < 403; sx++) {
            const int32_t p = sq(sx, sy);
            if (p == DARK_RED) {
                if (first < 0)
                    first = sx;
                EXPECT_TRUE(last < 0 || last == sx - 1) << "gap in row " << sy;
                last = sx;
            } else {
                EXPECT_EQ(p, BACK) << "pixel " << sx << ", " << sy;
            }
        }
        return std::pair{first, last};
    };
    // Row 11: the top vertex is one dot, so the row is filled to the square's right edge.
    EXPECT_EQ(run(11), std::pair(138, 402));
    // Row 200 has no left dot (the closing side ends one row lower): open inside, filled
    // from the right side's dot.
    EXPECT_EQ(run(200), std::pair(361, 402));
    // Rows with two dots are filled from the left dot up to, not including, the right one.
    EXPECT_EQ(run(201), std::pair(1, 360));
    EXPECT_EQ(run(100).second, 360);
    for (int sy : {0, 10, 390, 402}) {
        EXPECT_EQ(run(sy), std::pair(-1, -1)) << "row " << sy;
    }
    // Nothing outside the square changed.
    for (int y = 0; y < 1050; y++) {
        for (int x = 0; x < 1680; x++) {
            if (x < 440 || x > 842 || y < 200 || y > 602) {
                ASSERT_EQ(fbtest::pixel(frame.get(), x, y), BACK) << x << ", " << y;
            }
        }
    }
}

TEST(Field, SquarePolygonPrintsFourSidesFromTheLeftVertex) {
    Bitmap frame = make_frame(400, 400);
    const std::string out =
        fbtest::capture_stdout([&] { Field_polygon(frame.get(), 150, 150, 100, 4, DARK_RED); });
    EXPECT_EQ(out,
              "1: x1 = 1, y1 = 100, x2 = 100, y2 = 1, a = 0\n"
              "1: x1 = 100, y1 = 1, x2 = 199, y2 = 100, a = 1\n"
              "1: x1 = 199, y1 = 100, x2 = 100, y2 = 199, a = 2\n"
              "1: x1 = 100, y1 = 199, x2 = 1, y2 = 100, a = 3\n");
    // The square's centre (radius, radius) lands on (150, 150).
    EXPECT_EQ(fbtest::pixel(frame.get(), 150, 150), DARK_RED);
    EXPECT_EQ(fbtest::pixel(frame.get(), 150, 50), 0);
}

// A polygon that would reach outside the frame, or one with no sides, changes nothing and
// prints nothing. Frames are allocated to their exact size so that the sanitizer sees any
// write past them.
TEST(Field, PolygonOutsideTheFrameOrWithoutSidesIsSkipped) {
    struct Case {
        int32_t w, h, pos_x, pos_y, radius, sides;
    };
    const Case cases[] = {
        {842, 603, 640, 400, 200, 5},    // one column short
        {843, 602, 640, 400, 200, 5},    // one row short
        {1680, 1050, 199, 400, 200, 5},  // off the left edge
        {1680, 1050, 640, 199, 200, 5},  // off the top edge
        {100, 100, 50, 50, -2, 5},       // no square at all
        {400, 400, 150, 150, 100, 0},    // no sides: an empty square is blended
        {400, 400, 150, 150, 100, -3},
    };
    for (const Case& c : cases) {
        Bitmap frame = make_frame(c.w, c.h);
        gfx_clear_buffer(frame.get(), 7);
        const std::string out = fbtest::capture_stdout(
            [&] { Field_polygon(frame.get(), c.pos_x, c.pos_y, c.radius, c.sides, DARK_RED); });
        EXPECT_EQ(out, "") << c.w << " x " << c.h << " sides " << c.sides;
        for (int32_t p : pixels(frame.get())) {
            ASSERT_EQ(p, 7) << c.w << " x " << c.h << " sides " << c.sides;
        }
    }
}

// The scene on frames around the size its pentagon needs (843 x 603) and on tiny ones:
// below that size only the fan is drawn; every frame is presented whole.
TEST(Field, SceneOnSmallFramesDrawsOnlyInside) {
    struct Case {
        int32_t w, h;
        bool polygon;
    };
    const Case cases[] = {{843, 603, true}, {842, 603, false}, {843, 602, false}, {1, 1, false},
                          {2, 1, false},    {1, 2, false},     {3, 3, false}};
    for (const Case& c : cases) {
        Bitmap frame = make_frame(c.w, c.h);
        std::FILE* dev = std::tmpfile();
        ASSERT_NE(dev, nullptr);
        const std::string out =
            fbtest::capture_stdout([&] { Field_Effect_1(frame.get(), dev, 2); });
        EXPECT_EQ(out, c.polygon ? PENTAGON_LINES + PENTAGON_LINES : "") << c.w << " x " << c.h;
        std::fflush(dev);
        EXPECT_EQ(std::ftell(dev), static_cast<long>(c.w) * c.h * 4);

        Bitmap fan = make_frame(c.w, c.h);
        Effect_field(fan.get(), 0);
        if (c.polygon) {
            EXPECT_EQ(fbtest::pixel(frame.get(), 640, 401), DARK_RED);
            EXPECT_EQ(fbtest::pixel(frame.get(), 842, 602), fbtest::pixel(fan.get(), 842, 602));
        } else {
            EXPECT_EQ(pixels(frame.get()), pixels(fan.get())) << c.w << " x " << c.h;
        }
        std::fclose(dev);
    }
}

TEST(Field, SceneWithNoFramesDoesNothing) {
    Bitmap frame = make_frame(900, 700);
    std::FILE* dev = std::tmpfile();
    ASSERT_NE(dev, nullptr);
    const std::string out = fbtest::capture_stdout([&] { Field_Effect_1(frame.get(), dev, 0); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(std::ftell(dev), 0);
    for (int32_t p : pixels(frame.get())) {
        ASSERT_EQ(p, 0);
    }
    std::fclose(dev);
}

}  // namespace

namespace {

// Faults found and mended: each row once failed (under the sanitizers) or drew wrongly.
TEST(Regressions, FieldRayColorsWrapLikePixelWords) {
    // A colour offset near the top of the 32-bit range once overflowed the running ray colour.
    for (const int32_t offs : {INT32_MAX, INT32_MAX - 40, -1}) {
        Bitmap frame = make_frame(64, 32);
        Effect_field(frame.get(), offs);
        // Ray 0 lies on the bottom row from column 0 to the centre; the last ray (16) from
        // the centre to the right edge, drawn after it.
        const uint32_t first = static_cast<uint32_t>(offs) + 32u;
        const uint32_t last = first + 16u * 7u;
        EXPECT_EQ(static_cast<uint32_t>(frame->pBitmap[31 * 64 + 0]), first) << offs;
        EXPECT_EQ(static_cast<uint32_t>(frame->pBitmap[31 * 64 + 63]), last) << offs;
    }
}

}  // namespace
