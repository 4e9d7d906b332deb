// The fire scenes and the bouncing balls.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "demo.h"
#include "fire_filter.h"
#include "frames.h"
#include "gfx_lib.h"
#include "test_bitmaps.h"

using fbtest::BitmapPtr;
using fbtest::filled_bitmap;
using fbtest::pixel;

namespace {

constexpr int32_t GREEN_PIXEL = static_cast<int32_t>(0xFF00FF00u);  // never a colour of the fire

// The show's speed on frame n of its 650 frames of fire with balls (its values are pinned by
// BallPace below).
int32_t show_speed(int32_t n) {
    return Fire_Effect_2_Pace(n, 650).speed;
}

struct Box {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;  // x1, y1 exclusive
    bool empty() const { return x1 < 0; }
};

Box box_of(const bitmap* b, int32_t value, bool equal) {
    Box box;
    for (int32_t y = 0; y < b->height; y++) {
        for (int32_t x = 0; x < b->width; x++) {
            if ((pixel(b, x, y) == value) == equal) {
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1),
                       std::max(box.y1, y + 1)};
            }
        }
    }
    return box;
}
Box drawn_box(const bitmap* b) {
    return box_of(b, 0, false);
}

// The runs of columns in which anything was drawn, as [first, last + 1).
std::vector<std::pair<int32_t, int32_t>> drawn_columns(const bitmap* b) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = 0; x < b->width; x++) {
        bool any = false;
        for (int32_t y = 0; y < b->height && !any; y++) {
            any = pixel(b, x, y) != 0;
        }
        if (any && (runs.empty() || runs.back().second != x)) {
            runs.emplace_back(x, x + 1);
        } else if (any) {
            runs.back().second = x + 1;
        }
    }
    return runs;
}

class BallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Init_SinTable();
        solid = filled_bitmap(32, 32, GREEN_PIXEL);
        // A tile whose every pixel is told apart, with a scatter of transparent white.
        pattern = filled_bitmap(40, 36, 0);
        std::mt19937 rng(5);
        for (int32_t i = 0; i < 40 * 36; i++) {
            pattern->pBitmap[i] = rng() % 4 == 0
                                      ? 0x00FFFFFF
                                      : static_cast<int32_t>(0xFF000000u | (rng() & 0xFFFFFF));
        }
    }
    BitmapPtr solid, pattern;
};

}  // namespace

TEST_F(BallTest, NoBallBeforeFrameTwentyThenOneAtTheLeft) {
    auto frame = filled_bitmap(1680, 1050, 0);
    for (int32_t n = 1; n <= 19; n++) {
        Ball_Effect_1(solid.get(), frame.get(), n, 20, show_speed(n));
        ASSERT_TRUE(drawn_box(frame.get()).empty()) << "frame " << n;
    }
    Ball_Effect_1(solid.get(), frame.get(), 20, 20, show_speed(20));
    const Box b = drawn_box(frame.get());
    EXPECT_EQ(b.x0, 0);
    EXPECT_EQ(b.y0, 400);
    EXPECT_EQ(b.x1, 48);
    EXPECT_EQ(b.y1, 448);
    EXPECT_TRUE(box_of(frame.get(), GREEN_PIXEL, true).x1 == 48);
}

// 130 balls are computed on the last frame; those at x = 1575, 1500, ..., 0 are drawn.
TEST_F(BallTest, LastFrameOfTheShowDrawsTwentyTwoBalls) {
    auto frame = filled_bitmap(1680, 1050, 0);
    Ball_Effect_1(solid.get(), frame.get(), 650, 5, 15360);
    std::vector<std::pair<int32_t, int32_t>> expect;
    for (int32_t x = 0; x <= 1575; x += 75) {
        expect.emplace_back(x, x + 48);
    }
    EXPECT_EQ(drawn_columns(frame.get()), expect);
}

// Two balls at x = 20 and 0: on an 84-wide frame the first has pos_x + 64 == width.
TEST_F(BallTest, BallAtSixtyFourFromTheRightEdgeIsSkipped) {
    using Runs = std::vector<std::pair<int32_t, int32_t>>;
    auto narrow = filled_bitmap(84, 600, 0);
    Ball_Effect_1(solid.get(), narrow.get(), 40, 20, 1024);
    EXPECT_EQ(drawn_columns(narrow.get()), (Runs{{0, 48}}));
    auto wider = filled_bitmap(85, 600, 0);
    Ball_Effect_1(solid.get(), wider.get(), 40, 20, 1024);
    EXPECT_EQ(drawn_columns(wider.get()), (Runs{{0, 68}}));
}

TEST_F(BallTest, NothingForNarrowFramesOrNoSpacing) {
    const struct {
        int32_t width, n, spacing;
    } cases[] = {{64, 20, 20}, {40, 20, 20}, {1680, 20, 0}, {1680, 20, -5}, {1680, -20, 20}};
    for (const auto& c : cases) {
        auto frame = filled_bitmap(c.width, 600, 0);
        Ball_Effect_1(solid.get(), frame.get(), c.n, c.spacing, 3072);
        EXPECT_TRUE(drawn_box(frame.get()).empty()) << c.width << " " << c.spacing;
    }
}

// On a 2048-wide frame a ball at x = 717 has wave index 5 * 717 & 1023 = 513, whose sine is
// -6: both quotients of pos_y truncate to 0 (flooring would put the ball at 398).
TEST_F(BallTest, SmallNegativeSineTruncatesTowardZero) {
    ASSERT_EQ(sin_table[513], -6);
    auto frame = filled_bitmap(2048, 600, 0);
    Ball_Effect_1(solid.get(), frame.get(), 1717, 1000, 1024);
    const Box b = drawn_box(frame.get());
    EXPECT_EQ(b.x0, 717);
    EXPECT_EQ(b.y0, 400);
    EXPECT_EQ(b.y1, 448);
}

// The wave and the squash, worked out by hand from the sine table's entries. On a 1280-wide
// frame the wave index is 8 * pos_x; one ball (n = 1000 + pos_x, spacing 1000, speed 1024)
// stands at pos_x. With s = sin[index] and t = sin[index & 511]:
//   top    = 150 * s / 1024 + 16 * s / 1024 + 400   (each quotient truncated toward zero)
//   height = 48 - 46 * t / 1024
// e.g. at the crest, s = t = 1023: 153450 / 1024 = 149, 16368 / 1024 = 15, so the top is 564;
// 47058 / 1024 = 45, so the ball is squashed to 3 rows.
TEST_F(BallTest, WaveAndSquashFollowTheSine) {
    ASSERT_EQ(sin_table[0], 0);
    ASSERT_EQ(sin_table[128], 724);
    ASSERT_EQ(sin_table[256], 1023);
    ASSERT_EQ(sin_table[384], 724);
    ASSERT_EQ(sin_table[512], 0);
    ASSERT_EQ(sin_table[640], -724);
    ASSERT_EQ(sin_table[768], -1023);
    ASSERT_EQ(sin_table[896], -724);
    struct Row {
        int32_t pos_x;  // wave index 8 * pos_x
        int32_t top, height;
    };
    const Row rows[] = {
        {0, 400, 48},    // s 0, t 0
        {16, 517, 16},   // s 724: 106 + 11 + 400; t 724: 48 - 33304 / 1024 = 48 - 32
        {32, 564, 3},    // s 1023: 149 + 15 + 400; t 1023: 48 - 45
        {48, 517, 16},   // index 384: s 724, t 724
        {64, 400, 48},   // index 512: s 0, t sin[0] = 0
        {80, 283, 16},   // index 640: s -724: -106 - 11 + 400; t sin[128] = 724
        {96, 236, 3},    // index 768: s -1023: -149 - 15 + 400; t sin[256] = 1023
        {112, 283, 16},  // index 896: s -724; t sin[384] = 724
        {128, 400, 48},  // index 1024 & 1023 = 0: the wave begins again
    };
    for (const Row& r : rows) {
        auto frame = filled_bitmap(1280, 600, 0);
        Ball_Effect_1(solid.get(), frame.get(), 1000 + r.pos_x, 1000, 1024);
        const Box b = box_of(frame.get(), GREEN_PIXEL, true);
        EXPECT_EQ(b.x0, r.pos_x) << "pos_x " << r.pos_x;
        EXPECT_EQ(b.x1, r.pos_x + 48) << "pos_x " << r.pos_x;
        EXPECT_EQ(b.y0, r.top) << "pos_x " << r.pos_x;
        EXPECT_EQ(b.y1, r.top + r.height) << "pos_x " << r.pos_x;
        EXPECT_EQ(drawn_box(frame.get()).y1, r.top + r.height) << "only the ball is drawn";
    }
}

// A frame of 480 rows, allocated exactly, against the same ball on a frame tall enough for
// the whole wave: the rows inside agree, and the sanitizer sees any write below the frame.
// On a 1280-wide frame the wave index is 8 * pos_x, so x = 0 .. 127 runs the whole wave.
TEST_F(BallTest, BallsCutAtTheBottomDrawWhatTheWholeBallDraws) {
    int clipped = 0;
    for (int32_t pos_x = 0; pos_x < 128; pos_x++) {
        auto frame = filled_bitmap(1280, 480, 0);
        auto tall = filled_bitmap(1280, 600, 0);
        Ball_Effect_1(pattern.get(), frame.get(), 1000 + pos_x, 1000, 1024);
        Ball_Effect_1(pattern.get(), tall.get(), 1000 + pos_x, 1000, 1024);
        ASSERT_EQ(std::memcmp(frame->pBitmap, tall->pBitmap, 1280 * 480 * 4), 0) << pos_x;
        const Box whole = drawn_box(tall.get());
        clipped += whole.y0 < 480 && whole.y1 > 480;
    }
    EXPECT_GT(clipped, 5);
}

// Frames that are views of a wider picture: a ball cut at the frame's left or right edge
// draws there exactly what the same ball draws on the whole picture, and nothing outside.
// With a 1280-pixel stride the wave repeats every 128 columns, so pos_x -20 (left of a frame
// that starts at column 128) has the wave index of pos_x 108 on the picture.
TEST_F(BallTest, BallsCutAtTheSidesDrawWhatTheWholeBallDraws) {
    struct Case {
        int32_t view_x, view_w;
        int32_t n, spacing, speed;     // the ball on the view
        int32_t whole_n, whole_speed;  // the same ball on the picture
    };
    const Case cases[] = {
        {128, 1000, 120, 100, -1024, 1108, 1024},  // pos_x -20 on the view, 108 on the picture
        {0, 1000, 1980, 1000, 1024, 1980, 1024},   // pos_x 980, cut at column 1000
    };
    for (const auto& c : cases) {
        auto picture = filled_bitmap(1280, 600, 0);
        auto whole = filled_bitmap(1280, 600, 0);
        BitmapPtr view(gfx_map_bitmap_from_buffer(picture.get(), c.view_x, 0, c.view_w, 600));
        Ball_Effect_1(pattern.get(), view.get(), c.n, c.spacing, c.speed);
        Ball_Effect_1(pattern.get(), whole.get(), c.whole_n, 1000, c.whole_speed);
        int32_t inside_drawn = 0;
        for (int32_t y = 0; y < 600; y++) {
            for (int32_t x = 0; x < 1280; x++) {
                const bool inside = x >= c.view_x && x < c.view_x + c.view_w;
                ASSERT_EQ(pixel(picture.get(), x, y), inside ? pixel(whole.get(), x, y) : 0)
                    << c.view_x << ": " << x << "," << y;
                inside_drawn += inside && pixel(picture.get(), x, y) != 0;
            }
        }
        const Box b = drawn_box(whole.get());
        EXPECT_TRUE(b.x0 < c.view_x || b.x1 > c.view_x + c.view_w) << "the ball is cut";
        EXPECT_GT(inside_drawn, 0);
    }
}

// A tiles picture smaller than the 32 x 32 tile, allocated exactly: the tile is transparent
// beyond it, exactly as if the picture were padded with transparent pixels.
TEST_F(BallTest, SmallTilesPictureIsTransparentBeyondItsEdges) {
    auto small = filled_bitmap(20, 10, 0);
    auto padded = filled_bitmap(32, 32, 0x00FFFFFF);
    for (int32_t y = 0; y < 10; y++) {
        for (int32_t x = 0; x < 20; x++) {
            small->pBitmap[y * 20 + x] = pixel(pattern.get(), x, y);
            padded->pBitmap[y * 32 + x] = pixel(pattern.get(), x, y);
        }
    }
    for (int32_t n : {20, 650}) {
        auto a = filled_bitmap(1680, 480, 0);
        auto b = filled_bitmap(1680, 480, 0);
        Ball_Effect_1(small.get(), a.get(), n, n == 20 ? 20 : 5, show_speed(n));
        Ball_Effect_1(padded.get(), b.get(), n, n == 20 ? 20 : 5, show_speed(n));
        ASSERT_EQ(std::memcmp(a->pBitmap, b->pBitmap, 1680 * 480 * 4), 0) << n;
        EXPECT_FALSE(drawn_box(a.get()).empty());
    }
}

namespace {

struct FireScene {
    BitmapPtr fire = filled_bitmap(480, 125, 255);
    int32_t* colors = Fire_Effect_Generate_ColTable(255);
    ~FireScene() { std::free(colors); }
};

}  // namespace

// Each frame is one step and one draw, presented as one whole frame at byte 0; loop_cnt 0 or
// less presents nothing and leaves the fire alone.
// The balls' pace, which the scene and the benchmarks share: the spacing falls from 20 to 5
// and the speed rises from 3072 to 15360; the products do not overflow for long scenes.
TEST(BallPace, RunsFromTheFirstFrameToTheLast) {
    struct Case {
        int32_t n, loop_cnt, speed, spacing;
    };
    // speed = n * 12288 / loop_cnt + 3072, spacing = 20 - n * 15 / loop_cnt, worked out:
    // frame 20 of 650: 245760 / 650 = 378, 300 / 650 = 0; frame 649: 7974912 / 650 = 12269,
    // 9735 / 650 = 14.
    const Case cases[] = {{1, 650, 3090, 20},   {20, 650, 3450, 20},
                          {325, 650, 9216, 13}, {649, 650, 15341, 6},
                          {650, 650, 15360, 5}, {INT32_MAX, INT32_MAX, 15360, 5}};
    for (const Case& c : cases) {
        const ball_pace p = Fire_Effect_2_Pace(c.n, c.loop_cnt);
        EXPECT_EQ(p.speed, c.speed) << c.n << " of " << c.loop_cnt;
        EXPECT_EQ(p.spacing, c.spacing) << c.n << " of " << c.loop_cnt;
    }
}

TEST(FireScene, PresentsOneFramePerStep) {
    const struct { int32_t loop_cnt, cont_fire; } cases[] = {{0, 1}, {-3, 1}, {3, 1}, {2, 0}};
    for (const auto& c : cases) {
        FireScene scene, replay;
        for (int i = 0; i < 30; i++) {  // some heat to start from
            Fire_Effect_Math(scene.fire.get(), 1);
        }
        std::memcpy(replay.fire->pBitmap, scene.fire->pBitmap, 480 * 125 * 4);
        auto frame = filled_bitmap(200, 90, 0);
        const int frames = c.loop_cnt > 0 ? c.loop_cnt : 0;
        fbtest::FrameStream out(200 * 90 * 4, {static_cast<size_t>(frames > 0 ? frames - 1 : 0)});
        std::srand(99);
        Fire_Effect_1(scene.fire.get(), scene.colors, frame.get(), out.file(), c.loop_cnt,
                      c.cont_fire);
        EXPECT_EQ(out.rewinds(), static_cast<size_t>(frames)) << c.loop_cnt;
        EXPECT_EQ(out.bytes(), static_cast<size_t>(frames) * 200 * 90 * 4) << c.loop_cnt;
        EXPECT_EQ(out.frames().count(), static_cast<size_t>(frames));

        std::srand(99);
        for (int i = 0; i < frames; i++) {
            Fire_Effect_Math(replay.fire.get(), c.cont_fire);
        }
        EXPECT_EQ(std::memcmp(scene.fire->pBitmap, replay.fire->pBitmap, 480 * 125 * 4), 0);
        if (frames > 0) {
            auto expect = filled_bitmap(200, 90, 0);
            BitmapPtr cut(gfx_map_bitmap_from_buffer(replay.fire.get(), 0, 0, 480, 120));
            Fire_Effect_Draw(expect.get(), cut.get(), replay.colors);
            const auto& last = out.frames().frame(static_cast<size_t>(frames - 1));
            EXPECT_EQ(std::memcmp(last.data(), expect->pBitmap, 200 * 90 * 4), 0);
        }
    }
}

// A fire buffer smaller than the 480 x 120 cells that are shown, allocated exactly, is shown
// whole and nothing outside it is read.
TEST(FireScene, SmallFireBufferIsShownWhole) {
    auto fire = filled_bitmap(100, 50, 255);
    int32_t* colors = Fire_Effect_Generate_ColTable(255);
    auto frame = filled_bitmap(200, 100, 0);
    fbtest::FrameStream out(200 * 100 * 4);
    Fire_Effect_1(fire.get(), colors, frame.get(), out.file(), 2, 1);
    EXPECT_EQ(out.frames().count(), 2u);
    EXPECT_EQ(pixel(frame.get(), 0, 0), colors[255]);
    std::free(colors);
}

// The show's scene on a small frame: 650 frames, no ball on frames 1 to 19, on frame 20 one
// ball at (0, 400), 48 x 48, over the fire.
TEST(FireScene, FireWithBallsPresentsEveryFrame) {
    Init_SinTable();
    FireScene scene;
    auto tiles = filled_bitmap(64, 32, GREEN_PIXEL);
    auto frame = filled_bitmap(128, 600, 0);
    std::set<size_t> first_twenty;
    for (size_t i = 0; i < 20; i++) {
        first_twenty.insert(i);
    }
    fbtest::FrameStream out(128 * 600 * 4, first_twenty);
    Fire_Effect_2(scene.fire.get(), scene.colors, tiles.get(), frame.get(), out.file(), 650);
    EXPECT_EQ(out.rewinds(), 650u);
    EXPECT_EQ(out.bytes(), 650u * 128 * 600 * 4);
    EXPECT_EQ(out.frames().count(), 650u);
    for (size_t n = 1; n <= 20; n++) {
        auto shown = fbtest::make_bitmap(128, 600);
        std::memcpy(shown->pBitmap, out.frames().frame(n - 1).data(), 128 * 600 * 4);
        const Box b = box_of(shown.get(), GREEN_PIXEL, true);
        if (n < 20) {
            EXPECT_TRUE(b.empty()) << "frame " << n;
        } else {
            EXPECT_EQ(b.x0, 0);
            EXPECT_EQ(b.y0, 400);
            EXPECT_EQ(b.x1, 48);
            EXPECT_EQ(b.y1, 448);
        }
    }

    fbtest::FrameStream none(128 * 600 * 4);
    Fire_Effect_2(scene.fire.get(), scene.colors, tiles.get(), frame.get(), none.file(), 0);
    EXPECT_EQ(none.rewinds(), 0u);
    EXPECT_EQ(none.bytes(), 0u);
}
