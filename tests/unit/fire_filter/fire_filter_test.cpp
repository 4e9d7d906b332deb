// The fire: colour table, simulation step and scaled draw.
#include "fire_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "gfx_lib.h"
#include "test_bitmaps.h"

namespace {

using fbtest::BitmapPtr;
BitmapPtr filled(int32_t w, int32_t h, int32_t value) {
    return fbtest::filled_bitmap(w, h, value);
}
int32_t cell(const bitmap* b, int32_t x, int32_t y) {
    return fbtest::pixel(b, x, y);
}

// The step written the slow, obvious way: every new cell from a copy of the old memory.
// Column 0 and whatever lies left of it count as 255 (the window starts cold and column 0 is
// never loaded); the right-hand neighbour of the last column is the word that follows the
// row in memory, except after the buffer's last row, where 255 stands in.
std::vector<int32_t> reference_step(const std::vector<int32_t>& mem, int32_t W, int32_t H,
                                    int32_t S) {
    std::vector<int32_t> out = mem;
    auto at = [&](int32_t y, int32_t x) -> int32_t {
        if (x <= 0 || (y == H - 1 && x == W)) {
            return 255;
        }
        return mem[static_cast<size_t>(y * S + x)];
    };
    for (int32_t y = 0; y + 1 < H; y++) {
        for (int32_t x = 0; x < W; x++) {
            int32_t v = (128 * at(y, x - 1) + 128 * at(y, x + 1) + 256 * at(y + 1, x - 1) +
                         1294 * at(y + 1, x) + 256 * at(y + 1, x + 1)) /
                        2048;
            out[static_cast<size_t>(y * S + x)] = v > 255 ? 255 : v;
        }
    }
    for (int32_t x = 0; x < W; x++) {
        out[static_cast<size_t>((H - 1) * S + x)] = 255;
    }
    return out;
}

}  // namespace

TEST(FireColTable, ListedEntries) {
    int32_t* t = Fire_Effect_Generate_ColTable(255);
    ASSERT_NE(t, nullptr);
    const std::pair<int, uint32_t> rows[] = {
        {0, 0xFFFFFFFF},   {1, 0xFFFFFFFC},   {84, 0xFFFFFF03},  {85, 0xFFFFFF00},
        {127, 0xFFFF8100}, {169, 0xFFFF0300}, {170, 0xFFFF0000}, {212, 0xFF810000},
        {254, 0xFF030000}, {255, 0xFF000000},
    };
    for (auto [i, entry] : rows) {
        EXPECT_EQ(static_cast<uint32_t>(t[i]), entry) << "entry " << i;
    }
    std::free(t);
}

TEST(FireColTable, AlphaKeepsItsLowEightBits) {
    int32_t* t = Fire_Effect_Generate_ColTable(0x1FF);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(t[0]), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<uint32_t>(t[85]), 0xFFFFFF00u);
    EXPECT_EQ(static_cast<uint32_t>(t[170]), 0xFFFF0000u);
    EXPECT_EQ(static_cast<uint32_t>(t[255]), 0xFF000000u);
    std::free(t);
    t = Fire_Effect_Generate_ColTable(0);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(static_cast<uint32_t>(t[i]) >> 24, 0u) << i;
    }
    std::free(t);
}

TEST(FireMath, ColdBufferStaysColdWithoutFuel) {
    auto b = filled(7, 5, 255);
    EXPECT_EQ(Fire_Effect_Math(b.get(), 0), 1);
    for (int i = 0; i < 35; i++) {
        EXPECT_EQ(b->pBitmap[i], 255) << i;
    }
}

// srand(1) restarts the sequence of the never-seeded generator.
TEST(FireMath, FuelIsTheLowByteOfOneRandPerCell) {
    const int32_t W = 9, H = 4;
    auto b = filled(W, H, 255);
    std::srand(1);
    Fire_Effect_Math(b.get(), 1);
    Fire_Effect_Math(b.get(), 1);
    std::srand(1);
    std::vector<int> raw;
    for (int i = 0; i < 2 * W; i++) {
        raw.push_back(std::rand());
    }
    bool some_above_255 = false;
    for (int x = 0; x < W; x++) {
        EXPECT_EQ(cell(b.get(), x, H - 1), raw[static_cast<size_t>(W + x)] & 0xFF) << x;
        some_above_255 |= raw[static_cast<size_t>(W + x)] > 255;
    }
    EXPECT_TRUE(some_above_255);
    // After the first step only the fuel row had changed; the second step computed the rows
    // above from it, so the reference step over the first fuel must agree everywhere else.
    auto c = filled(W, H, 255);
    for (int x = 0; x < W; x++) {
        c->pBitmap[(H - 1) * W + x] = raw[static_cast<size_t>(x)] & 0xFF;
    }
    std::vector<int32_t> mem(c->pBitmap, c->pBitmap + W * H);
    auto expect = reference_step(mem, W, H, W);
    for (int i = 0; i < W * (H - 1); i++) {
        EXPECT_EQ(b->pBitmap[i], expect[static_cast<size_t>(i)]) << i;
    }
}

TEST(FireMath, OneStepWithFuelOnAColdBufferChangesOnlyTheFuelRow) {
    auto b = filled(6, 5, 255);
    Fire_Effect_Math(b.get(), 1);
    for (int i = 0; i < 6 * 4; i++) {
        EXPECT_EQ(b->pBitmap[i], 255) << i;
    }
}

// The buffer is allocated exactly, so a read past its last cell is caught by the sanitizer;
// the stand-in 255 shows in the last cell of the last computed row (255 * 256 / 2048 = 31).
TEST(FireMath, ZeroBufferShowsTheBorders) {
    const int32_t W = 6, H = 5;
    auto b = filled(W, H, 0);
    Fire_Effect_Math(b.get(), 0);
    for (int y = 0; y < H - 1; y++) {
        EXPECT_EQ(cell(b.get(), 0, y), 208) << y;
        EXPECT_EQ(cell(b.get(), 1, y), 47) << y;
    }
    for (int y = 0; y < H - 2; y++) {
        for (int x = 2; x < W; x++) {
            EXPECT_EQ(cell(b.get(), x, y), 0) << x << "," << y;
        }
    }
    EXPECT_EQ(cell(b.get(), W - 1, H - 2), 31);
    for (int x = 0; x < W; x++) {
        EXPECT_EQ(cell(b.get(), x, H - 1), 255) << x;
    }
}

// Random fires of several shapes, exactly sized and as views with a wider stride, against the
// slow reference; the words between a view's width and its stride are never written.
TEST(FireMath, MatchesTheReferenceStep) {
    std::mt19937 rng(7);
    struct Shape {
        int32_t w, h, stride;
    };
    const Shape shapes[] = {{1, 2, 1},     {1, 5, 1}, {2, 2, 2}, {5, 3, 5},  {17, 9, 17},
                            {480, 7, 480}, {5, 4, 8}, {1, 3, 4}, {13, 6, 16}};
    for (const auto& s : shapes) {
        BitmapPtr parent(gfx_create_buffer(s.stride, s.h));
        for (int32_t i = 0; i < s.stride * s.h; i++) {
            parent->pBitmap[i] = static_cast<int32_t>(rng() % 256);
        }
        BitmapPtr fire(gfx_map_bitmap_from_buffer(parent.get(), 0, 0, s.w, s.h));
        std::vector<int32_t> mem(parent->pBitmap, parent->pBitmap + s.stride * s.h);
        const auto expect = reference_step(mem, s.w, s.h, s.stride);
        Fire_Effect_Math(fire.get(), 0);
        for (int32_t i = 0; i < s.stride * s.h; i++) {
            EXPECT_EQ(parent->pBitmap[i], expect[static_cast<size_t>(i)])
                << s.w << "x" << s.h << "/" << s.stride << " word " << i;
        }
    }
}

TEST(FireMath, OneRowOnlyRefillsTheFuelAndNoRowsDoesNothing) {
    auto one = filled(4, 1, 7);
    Fire_Effect_Math(one.get(), 0);
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(one->pBitmap[x], 255);
    }
    std::srand(1);
    Fire_Effect_Math(one.get(), 1);
    std::srand(1);
    for (int x = 0; x < 4; x++) {
        EXPECT_EQ(one->pBitmap[x], std::rand() & 0xFF);
    }

    int32_t words[4] = {1, 2, 3, 4};
    bitmap none{words, 4, 0, 4, 0, 0, 0};
    std::srand(1);
    const int first = std::rand();
    std::srand(1);
    EXPECT_EQ(Fire_Effect_Math(&none, 1), 1);
    EXPECT_EQ(std::rand(), first);  // no fuel was drawn
    EXPECT_EQ(words[0] + words[1] + words[2] + words[3], 10);
}

TEST(FireDraw, OneToOneThroughTheLowByte) {
    int32_t table[256];
    for (int i = 0; i < 256; i++) {
        table[i] = static_cast<int32_t>(0xA5000000u | static_cast<uint32_t>(i) * 0x010101u);
    }
    auto fire = filled(5, 3, 0);
    for (int i = 0; i < 15; i++) {
        fire->pBitmap[i] = i * 17;
    }
    fire->pBitmap[4] = 0x1FF;
    fire->pBitmap[5] = -1;
    auto disp = filled(5, 3, 0x12345678);
    EXPECT_EQ(Fire_Effect_Draw(disp.get(), fire.get(), table), 1);
    for (int i = 0; i < 15; i++) {
        EXPECT_EQ(disp->pBitmap[i], table[fire->pBitmap[i] & 0xFF]) << i;
    }
    EXPECT_EQ(disp->pBitmap[4], table[255]);
}

// Fire cells hold their own column (or row) number, the table is the identity, so every
// pixel names the fire cell it shows. Steps truncate, so the last column may show 478.
TEST(FireDraw, ScaledOverTheDisplay) {
    int32_t table[256];
    for (int i = 0; i < 256; i++) {
        table[i] = i;
    }
    struct Case {
        int32_t dw, dh, dx, dy, last_col, last_row;
    };
    const Case cases[] = {{1680, 1050, 292, 117, 478, 119},
                          {1280, 720, 384, 170, 479, 119},
                          {480, 120, 1024, 1024, 479, 119},
                          {240, 60, 2048, 2048, 478, 118}};
    auto cols = filled(480, 120, 0);
    auto rows = filled(480, 120, 0);
    for (int y = 0; y < 120; y++) {
        for (int x = 0; x < 480; x++) {
            cols->pBitmap[y * 480 + x] = x;
            rows->pBitmap[y * 480 + x] = y;
        }
    }
    for (const auto& c : cases) {
        auto disp = filled(c.dw, c.dh, -1);
        Fire_Effect_Draw(disp.get(), cols.get(), table);
        for (int y = 0; y < c.dh; y += 37) {
            for (int x = 0; x < c.dw; x++) {
                ASSERT_EQ(cell(disp.get(), x, y), ((x * c.dx) / 1024) & 0xFF) << c.dw << " x " << x;
            }
        }
        EXPECT_EQ(cell(disp.get(), c.dw - 1, c.dh - 1), c.last_col & 0xFF) << c.dw;
        Fire_Effect_Draw(disp.get(), rows.get(), table);
        for (int y = 0; y < c.dh; y++) {
            ASSERT_EQ(cell(disp.get(), c.dw / 2, y), (y * c.dy) / 1024) << c.dw << " y " << y;
        }
        EXPECT_EQ(cell(disp.get(), c.dw - 1, c.dh - 1), c.last_row) << c.dw;
    }
}

TEST(FireDraw, TouchesOnlyTheDisplayRectangle) {
    int32_t table[256];
    for (int i = 0; i < 256; i++) {
        table[i] = 1000 + i;
    }
    auto fire = filled(4, 4, 9);
    auto parent = filled(10, 6, 0);
    BitmapPtr view(gfx_map_bitmap_from_buffer(parent.get(), 2, 1, 5, 3));
    Fire_Effect_Draw(view.get(), fire.get(), table);
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 10; x++) {
            const bool inside = x >= 2 && x < 7 && y >= 1 && y < 4;
            EXPECT_EQ(cell(parent.get(), x, y), inside ? 1009 : 0) << x << "," << y;
        }
    }
    BitmapPtr empty(gfx_map_bitmap_from_buffer(parent.get(), 0, 0, 0, 6));
    BitmapPtr flat(gfx_map_bitmap_from_buffer(parent.get(), 0, 0, 10, 0));
    EXPECT_EQ(Fire_Effect_Draw(empty.get(), fire.get(), table), 1);
    EXPECT_EQ(Fire_Effect_Draw(flat.get(), fire.get(), table), 1);
    EXPECT_EQ(cell(parent.get(), 0, 0), 0);
    // A fire without rows or columns has nothing to draw from: nothing is read or drawn.
    BitmapPtr no_rows(gfx_map_bitmap_from_buffer(fire.get(), 0, 0, 4, 0));
    BitmapPtr no_cols(gfx_map_bitmap_from_buffer(fire.get(), 0, 0, 0, 4));
    EXPECT_EQ(Fire_Effect_Draw(parent.get(), no_rows.get(), table), 1);
    EXPECT_EQ(Fire_Effect_Draw(parent.get(), no_cols.get(), table), 1);
    EXPECT_EQ(cell(parent.get(), 0, 0), 0);
}

// The show's fire (140 + 80 + 650 steps with fuel) burns out well within its 200 steps
// without fuel, so the last frames of the burning-out scene are black.
TEST(FireMath, TheShowsFireBurnsOutWithinTwoHundredSteps) {
    auto b = filled(480, 125, 255);
    for (int i = 0; i < 140 + 80 + 650; i++) {
        Fire_Effect_Math(b.get(), 1);
    }
    int steps = 0;
    auto all_cold = [&] {
        for (int i = 0; i < 480 * 125; i++) {
            if (b->pBitmap[i] != 255) {
                return false;
            }
        }
        return true;
    };
    while (!all_cold() && steps < 200) {
        Fire_Effect_Math(b.get(), 0);
        steps++;
    }
    EXPECT_TRUE(all_cold());
    EXPECT_LT(steps, 150);
}
