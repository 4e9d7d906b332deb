// The tunnel scene and its rings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "demo.h"
#include "demo_tunnel.h"
#include "frames.h"
#include "test_bitmaps.h"

namespace {

using fbtest::BitmapPtr;
using fbtest::make_bitmap;
using fbtest::pixel;
using fbtest::Pixel;
using fbtest::PixelSet;
using fbtest::set_pixels;

constexpr int32_t BLUE = static_cast<int32_t>(0xFF0000C0u);

class Tunnel : public ::testing::Test {
  protected:
    void SetUp() override { Init_SinTable(); }
};

size_t frame_bytes(const bitmap* b) {
    return static_cast<size_t>(b->width) * b->height * 4;
}

// The pixels that are not 0 in a presented frame of width w.
PixelSet set_pixels(const std::vector<uint32_t>& frame, int32_t w) {
    PixelSet s;
    for (size_t i = 0; i < frame.size(); i++) {
        if (frame[i] != 0) {
            s.insert({static_cast<int32_t>(i % w), static_cast<int32_t>(i / w)});
        }
    }
    return s;
}

// The ring of size dia around (cx, cy), plotted from the sine values (below).
void plot_ring(bitmap* b, int32_t cx, int32_t cy, int32_t dia, int32_t color);

std::vector<uint32_t> words_of(const bitmap* b) {
    const auto* p = reinterpret_cast<const uint32_t*>(b->pBitmap);
    return {p, p + static_cast<size_t>(b->width) * b->height};
}

}  // namespace

TEST_F(Tunnel, RingOfSizeZeroPlotsTheCentreOnly) {
    auto b = make_bitmap(9, 9);
    Effect_Ring(b.get(), 4, 5, 0, BLUE);
    EXPECT_EQ(set_pixels(b.get()), (PixelSet{{4, 5}}));
}

TEST_F(Tunnel, NegativeSizeMirrorsTheRingThroughItsCentre) {
    for (const int32_t dia : {400, 123, 3380}) {
        // Large enough to hold the whole ring, so that nothing is clipped.
        auto pos = make_bitmap(1800, 1800);
        auto neg = make_bitmap(1800, 1800);
        Effect_Ring(pos.get(), 900, 880, dia, BLUE);
        Effect_Ring(neg.get(), 900, 880, -dia, BLUE);
        PixelSet mirrored;
        for (const Pixel& p : set_pixels(pos.get())) {
            mirrored.insert({1800 - p.first, 1760 - p.second});
        }
        EXPECT_EQ(set_pixels(neg.get()), mirrored) << "dia " << dia;
    }
}

TEST_F(Tunnel, RingPointsLieAQuarterOfTheSizeFromTheCentre) {
    auto b = make_bitmap(400, 300);
    Effect_Ring(b.get(), 200, 150, 400, BLUE);
    const PixelSet ring = set_pixels(b.get());
    EXPECT_GT(ring.size(), 150u);
    EXPECT_LE(ring.size(), 200u);
    for (const Pixel& p : ring) {
        const int dx = p.first - 200, dy = p.second - 150;
        EXPECT_LE(std::max(std::abs(dx), std::abs(dy)), 99);
        EXPECT_GE(dx * dx + dy * dy, 97 * 97);  // about dia / 4 = 100 from the centre
    }
    // The first point (angle 5242) lies just above the leftmost point: x offset
    // 400 * sin[773] / 4096 = -99, y offset -(400 * sin[5]) / 4096 = -3.
    EXPECT_EQ(b->pBitmap[(150 - 3) * 400 + 200 - 99], BLUE);
}

TEST_F(Tunnel, RingsPartlyOffTheBitmapKeepTheirVisiblePoints) {
    // A ring around a corner of a small view equals the same window of the whole ring; the
    // view's parent has a guard ring that must stay untouched.
    auto big = make_bitmap(400, 400);
    Effect_Ring(big.get(), 200, 200, 700, BLUE);
    auto parent = make_bitmap(44, 34);
    BitmapPtr view(gfx_map_bitmap_from_buffer(parent.get(), 2, 2, 40, 30));
    Effect_Ring(view.get(), 200 - 180, 200 - 15, 700, BLUE);
    PixelSet expect;
    for (const Pixel& p : set_pixels(big.get())) {
        if (p.first >= 180 && p.first < 220 && p.second >= 15 && p.second < 45) {
            expect.insert({p.first - 180 + 2, p.second - 15 + 2});
        }
    }
    ASSERT_FALSE(expect.empty());
    EXPECT_EQ(set_pixels(parent.get()), expect);
}

TEST_F(Tunnel, FirstFrameIsBlackAndTheSecondHoldsOneRingBelowTheCentre) {
    struct Size {
        int32_t w, h;
    };
    for (const Size s : {Size{1680, 1050}, Size{241, 131}}) {
        auto frame = make_bitmap(s.w, s.h);
        fbtest::FrameStream out(frame_bytes(frame.get()), {0, 1});
        Tunnel_Effect_1(frame.get(), out.file(), 2);
        ASSERT_EQ(out.frames().count(), 2u);
        const auto& first = out.frames().frame(0);
        EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint32_t w) { return w == 0; }));

        // The first ring: size 400, blue, at (cx, cy + 24).
        const int32_t cx = s.w / 2, cy = s.h / 2 + 24;
        const auto& second = out.frames().frame(1);
        const PixelSet ring = set_pixels(second, s.w);
        EXPECT_LE(ring.size(), 200u);
        EXPECT_FALSE(ring.empty());
        for (const Pixel& p : ring) {
            EXPECT_EQ(second[p.second * s.w + p.first], 0xFF0000C0u);
            EXPECT_LE(std::abs(p.first - cx), 99);
            EXPECT_LE(std::abs(p.second - cy), 99);
        }
        auto expect = make_bitmap(s.w, s.h);
        plot_ring(expect.get(), cx, cy, 400, BLUE);
        EXPECT_EQ(ring, set_pixels(expect.get())) << s.w << "x" << s.h;
        // The frame keeps the last frame presented.
        EXPECT_EQ(words_of(frame.get()), second);
    }
}

TEST_F(Tunnel, PresentsOneWholeFramePerLoopAndNothingForNone) {
    struct Case {
        int32_t loop_cnt;
        size_t frames;
    };
    for (const Case c : {Case{5, 5}, Case{0, 0}, Case{-3, 0}}) {
        auto frame = make_bitmap(33, 7);
        gfx_clear_buffer(frame.get(), 0x12345678);
        fbtest::FrameStream out(frame_bytes(frame.get()));
        Tunnel_Effect_1(frame.get(), out.file(), c.loop_cnt);
        EXPECT_EQ(out.frames().count(), c.frames) << "loop_cnt " << c.loop_cnt;
        EXPECT_EQ(out.rewinds(), c.frames);
        EXPECT_EQ(out.bytes(), c.frames * frame_bytes(frame.get()));
        if (c.frames == 0) {
            // Not even cleared.
            EXPECT_EQ(words_of(frame.get()), std::vector<uint32_t>(33 * 7, 0x12345678u));
        }
    }
}

namespace {

// The points of a ring, worked out from the sine table in its own 10-bit steps: point j
// (0 ... 199) lies at step k = 5242 * (j + 1) / 1024 of the turn, x at the sine a
// three-quarter turn (768 steps) on, y at minus the sine of k, both scaled by dia / 4096.
std::vector<Pixel> ring_points(int32_t cx, int32_t cy, int32_t dia) {
    std::vector<Pixel> points;
    for (int32_t j = 0; j < 200; j++) {
        const int32_t k = (5242 * (j + 1)) / 1024;
        points.push_back(
            {cx + static_cast<int32_t>(int64_t{dia} * sin_table[(k + 768) % 1024] / 4096),
             cy - static_cast<int32_t>(int64_t{dia} * sin_table[k] / 4096)});
    }
    return points;
}

void plot_ring(bitmap* b, int32_t cx, int32_t cy, int32_t dia, int32_t color) {
    for (const Pixel& p : ring_points(cx, cy, dia)) {
        if (p.first >= 0 && p.first < b->width && p.second >= 0 && p.second < b->height) {
            b->pBitmap[p.second * b->buffer_width + p.first] = color;
        }
    }
}

// The centre of the ring born after frame j: the newest entry of a list aged once (the
// orbit itself is pinned by OrbitReachesItsExtremes).
Pixel centre_born_after(int32_t j, int32_t cx, int32_t cy) {
    std::vector<int32_t> x(150), y(150), dia(150), col(150);
    tunnel_rings r{x.data(), y.data(), dia.data(), col.data()};
    Tunnel_Age_Rings(&r, j, cx, cy);
    return {x[0], y[0]};
}

// Frame L of the scene, built from the list's closed form: the ring born at frame j is entry
// L - 1 - j, of size 400 + 20 * (L - 1 - j); the entries never filled (L < 150) have grown to
// 20 * L around (0, 0) and are plotted last, in colour 0.
void model_frame(bitmap* b, int32_t L, bool with_unfilled) {
    const int32_t cx = b->width / 2, cy = b->height / 2;
    std::fill(b->pBitmap, b->pBitmap + b->width * b->height, 0);
    for (int32_t i = 0; i < std::min(L, 150); i++) {
        const Pixel c = centre_born_after(L - 1 - i, cx, cy);
        plot_ring(b, c.first, c.second, 400 + 20 * i, BLUE);
    }
    if (L < 150 && with_unfilled) {
        plot_ring(b, 0, 0, 20 * L, 0);
    }
}

}  // namespace

// A ring of size 4096 plots the sine table itself: point j at (cx + sin[k + 768], cy - sin[k]).
// Worked out by hand: point 0 (k = 5) at (-1023, -31) from the centre, point 49 (k = 255) at
// (-6, -1023), point 199 (k = 1023) at (-1023, +6).
TEST_F(Tunnel, RingOfSize4096PlotsTheSineTable) {
    ASSERT_EQ(sin_table[5], 31);
    ASSERT_EQ(sin_table[773], -1023);
    ASSERT_EQ(sin_table[255], 1023);
    ASSERT_EQ(sin_table[1023], -6);
    ASSERT_EQ(sin_table[767], -1023);
    auto b = make_bitmap(2200, 2200);
    Effect_Ring(b.get(), 1100, 1100, 4096, BLUE);
    EXPECT_EQ(pixel(b.get(), 1100 - 1023, 1100 - 31), BLUE);
    EXPECT_EQ(pixel(b.get(), 1100 - 6, 1100 - 1023), BLUE);
    EXPECT_EQ(pixel(b.get(), 1100 - 1023, 1100 + 6), BLUE);
    const std::vector<Pixel> points = ring_points(1100, 1100, 4096);
    EXPECT_EQ(points[0], Pixel(1100 - 1023, 1100 - 31));
    EXPECT_EQ(points[49], Pixel(1100 - 6, 1100 - 1023));
    EXPECT_EQ(points[199], Pixel(1100 - 1023, 1100 + 6));
    EXPECT_EQ(set_pixels(b.get()), PixelSet(points.begin(), points.end()));
}

// The ring centres circle once every 50 frames around (cx, cy); worked out by hand from the
// sine entries (x = sin[a] * 450 / 4096, y = sin[(a + 256) & 1023] * 100 / 4096, a = l * 1024
// / 50, all truncated), the orbit reaches 112 pixels right and left and 24 down and up.
TEST_F(Tunnel, OrbitReachesItsExtremes) {
    const std::pair<int32_t, int32_t> premises[] = {
        {0, 0},   {256, 1023},  {245, 1021},  {501, 69},   {266, 1022},  {522, -62},
        {512, 0}, {768, -1023}, {757, -1021}, {1013, -69}, {778, -1022}, {10, 62}};
    for (const auto& [index, value] : premises) {
        ASSERT_EQ(sin_table[index], value) << "entry " << index;
    }
    struct Row {
        int32_t loops, dx, dy;
    };
    const Row rows[] = {
        {0, 0, 24},      // a 0: 0; 102300 / 4096 = 24, the lowest point
        {12, 112, 1},    // a 245: 459450 / 4096 = 112, the rightmost; 6900 / 4096 = 1
        {13, 112, -1},   // a 266: 459900 / 4096 = 112; -6200 / 4096 = -1
        {25, 0, -24},    // a 512: 0; -102300 / 4096 = -24, the highest point
        {37, -112, -1},  // a 757: the leftmost; -6900 / 4096 = -1
        {38, -112, 1},   // a 778; 6200 / 4096 = 1
        {50, 0, 24},     // the next turn begins where the first did
        {112, 112, 1},   // 112 % 50 = 12
    };
    for (const Row& r : rows) {
        EXPECT_EQ(centre_born_after(r.loops, 320, 100), Pixel(320 + r.dx, 100 + r.dy))
            << "after frame " << r.loops;
    }
}

TEST_F(Tunnel, FramesMatchTheRingListAndUnfilledEntriesEraseInColorZero) {
    constexpr int32_t W = 320, H = 200;
    const std::set<size_t> check = {1, 2, 37, 100, 149, 150, 151, 260};
    auto frame = make_bitmap(W, H);
    fbtest::FrameStream out(frame_bytes(frame.get()), check);
    Tunnel_Effect_1(frame.get(), out.file(), 261);
    ASSERT_EQ(out.frames().count(), 261u);
    bool erased_something = false;
    auto expect = make_bitmap(W, H);
    auto without = make_bitmap(W, H);
    for (const size_t L : check) {
        model_frame(expect.get(), static_cast<int32_t>(L), true);
        EXPECT_EQ(out.frames().frame(L), words_of(expect.get())) << "frame " << L;
        model_frame(without.get(), static_cast<int32_t>(L), false);
        erased_something |= words_of(without.get()) != words_of(expect.get());
    }
    // On this frame size the colour-0 rings do cross real rings.
    EXPECT_TRUE(erased_something);
}
