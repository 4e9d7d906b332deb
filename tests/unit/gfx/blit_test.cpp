// Copies between bitmaps: plain, scaled with a colour key or the alpha key, blended, dimmed,
// and the vector row blend against the plain lane rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx_blit_window.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "test_bitmaps.h"

using fbtest::BitmapPtr;
using fbtest::filled_bitmap;
using fbtest::pixel;

namespace {

constexpr int32_t W(uint32_t v) {
    return static_cast<int32_t>(v);
}

// Source pixel (x, y) is opaque and names its own position.
BitmapPtr numbered(int32_t w, int32_t h) {
    auto b = filled_bitmap(w, h, 0);
    for (int32_t y = 0; y < h; y++) {
        for (int32_t x = 0; x < w; x++) {
            b->pBitmap[y * w + x] = W(0xFF000000u | static_cast<uint32_t>(y << 8 | x));
        }
    }
    return b;
}

}  // namespace

TEST(BitmapCopy, CopiesTheDestinationRectangle) {
    auto src = numbered(6, 5);
    auto parent = filled_bitmap(8, 6, 7);
    BitmapPtr dst(gfx_map_bitmap_from_buffer(parent.get(), 1, 1, 4, 3));
    gfx_bitmap_copy(src.get(), dst.get());
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 8; x++) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            EXPECT_EQ(pixel(parent.get(), x, y), inside ? pixel(src.get(), x - 1, y - 1) : 7);
        }
    }
}

// Destination column (row) i samples source column (row) i * step / 1024, the same rule on
// both axes and in both scaled copies.
TEST(ScaledCopy, IndexMappings) {
    struct Case {
        int32_t sw, sh, dw, dh;
        std::vector<int> cols, rows;
    };
    const Case cases[] = {
        {2, 2, 4, 4, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {3, 4, 4, 3, {0, 0, 1, 2}, {0, 1, 2}},
        {4, 3, 3, 4, {0, 1, 2}, {0, 0, 1, 2}},
        {5, 1, 2, 3, {0, 2}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto src = numbered(c.sw, c.sh);
        auto keyed = filled_bitmap(c.dw, c.dh, 1);
        auto color = filled_bitmap(c.dw, c.dh, 1);
        gfx_bitmap_copy_scaling_with_key(src.get(), keyed.get());
        gfx_bitmap_copy_scaling(*src, *color);
        for (int y = 0; y < c.dh; y++) {
            for (int x = 0; x < c.dw; x++) {
                const int32_t want = pixel(src.get(), c.cols[static_cast<size_t>(x)],
                                           c.rows[static_cast<size_t>(y)]);
                EXPECT_EQ(pixel(keyed.get(), x, y), want) << c.sw << "->" << c.dw << " " << x;
                EXPECT_EQ(pixel(color.get(), x, y), want & 0x00FFFFFF) << c.sw << "->" << c.dw;
            }
        }
    }
}

TEST(ScaledCopy, AlphaKeyCopiesOnlyOpaquePixels) {
    const std::pair<uint32_t, bool> cases[] = {
        {0xFEFFFFFF, false}, {0xFF000000, true}, {0x00FFFFFF, false},
        {0x01123456, false}, {0xFFFFFFFF, true},
    };
    for (auto [p, copied] : cases) {
        auto src = filled_bitmap(1, 1, W(p));
        auto dst = filled_bitmap(3, 2, 5);
        gfx_bitmap_copy_scaling_with_key(src.get(), dst.get());
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(dst->pBitmap[i], copied ? W(p) : 5) << std::hex << p;
        }
    }
}

TEST(ScaledCopy, ColorKeyOfTheSource) {
    struct Case {
        int32_t key;
        uint32_t p;
        int32_t expect;  // 5: left as it was
    };
    const Case cases[] = {
        {0x00FFFFFF, 0xFFFFFFFF, 5},
        {0x00FFFFFF, 0x00FFFFFF, 5},
        {0x00FFFFFF, 0xFF123456, 0x00123456},
        {-1, 0xFFFFFFFF, 0x00FFFFFF},  // a view's key matches nothing
        {0x00123456, 0x80123456, 5},
    };
    for (const auto& c : cases) {
        auto src = filled_bitmap(2, 2, W(c.p));
        src->color_key = c.key;
        auto dst = filled_bitmap(3, 3, 5);
        gfx_bitmap_copy_scaling(*src, *dst);
        for (int i = 0; i < 9; i++) {
            EXPECT_EQ(dst->pBitmap[i], c.expect) << std::hex << c.p;
        }
    }
}

TEST(ScaledCopy, EmptyDestinationsAndSourcesChangeNothing) {
    auto src = numbered(4, 4);
    auto parent = filled_bitmap(4, 4, 9);
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {0, 0}, {-1, 3}}) {
        BitmapPtr dst(gfx_map_bitmap_from_buffer(parent.get(), 0, 0, w, h));
        gfx_bitmap_copy_scaling_with_key(src.get(), dst.get());
        gfx_bitmap_copy_scaling(*src, *dst);
        for (int i = 0; i < 16; i++) {
            ASSERT_EQ(parent->pBitmap[i], 9) << w << "x" << h;
        }
    }
    // An empty source has nothing to sample: nothing is read, nothing drawn.
    auto dst = filled_bitmap(3, 3, 9);
    for (auto [w, h] : {std::pair{0, 4}, {4, 0}}) {
        BitmapPtr empty(gfx_map_bitmap_from_buffer(src.get(), 0, 0, w, h));
        gfx_bitmap_copy_scaling_with_key(empty.get(), dst.get());
        gfx_bitmap_copy_scaling(*empty, *dst);
        for (int i = 0; i < 9; i++) {
            ASSERT_EQ(dst->pBitmap[i], 9) << w << "x" << h;
        }
    }
}

// Any window of the scaled copy draws exactly the pixels of the whole copy inside it, and a
// source smaller than the size it is scaled from is transparent beyond its edges.
TEST(ScaledCopy, WindowsAgreeWithTheWholeCopy) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; round++) {
        const int32_t sw = 1 + static_cast<int32_t>(rng() % 40);
        const int32_t sh = 1 + static_cast<int32_t>(rng() % 40);
        const int32_t fw = 1 + static_cast<int32_t>(rng() % 70);
        const int32_t fh = 1 + static_cast<int32_t>(rng() % 70);
        auto src = filled_bitmap(sw, sh, 0);
        for (int32_t i = 0; i < sw * sh; i++) {
            src->pBitmap[i] = W((rng() & 1 ? 0xFF000000u : 0x7F000000u) | (rng() & 0xFFFFFF));
        }
        // The part of the source that the window sees, allocated exactly.
        const int32_t pw = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(sw));
        const int32_t ph = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(sh));
        auto part = filled_bitmap(pw, ph, 0);
        auto padded = filled_bitmap(sw, sh, 0);
        for (int32_t y = 0; y < ph; y++) {
            for (int32_t x = 0; x < pw; x++) {
                part->pBitmap[y * pw + x] = pixel(src.get(), x, y);
                padded->pBitmap[y * sw + x] = pixel(src.get(), x, y);
            }
        }
        auto whole = filled_bitmap(fw, fh, 1);
        gfx_bitmap_copy_scaling_with_key(padded.get(), whole.get());

        const int32_t x0 = static_cast<int32_t>(rng() % static_cast<uint32_t>(fw));
        const int32_t y0 = static_cast<int32_t>(rng() % static_cast<uint32_t>(fh));
        const int32_t ww = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(fw - x0));
        const int32_t wh = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(fh - y0));
        auto out = filled_bitmap(ww, wh, 1);
        gfx_copy_scaling_with_key_window(part.get(), sw, sh, out.get(), fw, fh, x0, y0);
        for (int32_t y = 0; y < wh; y++) {
            for (int32_t x = 0; x < ww; x++) {
                ASSERT_EQ(pixel(out.get(), x, y), pixel(whole.get(), x0 + x, y0 + y))
                    << sw << "x" << sh << " part " << pw << "x" << ph << " onto " << fw << "x" << fh
                    << " window " << x0 << "," << y0 << " " << ww << "x" << wh;
            }
        }
    }
}

// Fixed faults of the scaled copies, each held by a row. Sources of 2097152 pixels or more
// across or down (a picture file can be that wide) have no 10-bit step: the step's product
// overflowed a signed 32-bit value. Now such a copy draws nothing; one pixel less still
// scales as usual.
TEST(Regressions, ScaledCopies) {
    struct Regression {
        const char* what;
        int32_t sw, sh;
        bool drawn;
    };
    const Regression cases[] = {
        {"a source 2^21 pixels wide overflowed the horizontal step", 1 << 21, 1, false},
        {"a source 2^21 pixels high overflowed the vertical step", 1, 1 << 21, false},
        {"the widest source that has a step", (1 << 21) - 1, 1, true},
        {"the highest source that has a step", 1, (1 << 21) - 1, true},
    };
    for (const auto& c : cases) {
        auto src = filled_bitmap(c.sw, c.sh, 0);
        for (int32_t i = 0; i < c.sw * c.sh; i++) {
            src->pBitmap[i] = W(0xFF000000u | static_cast<uint32_t>(i));
        }
        const int32_t dx = c.drawn ? (c.sw * 1024) / 4 : 0;
        const int32_t dy = c.drawn ? (c.sh * 1024) / 3 : 0;
        auto keyed = filled_bitmap(4, 3, 5);
        auto color = filled_bitmap(4, 3, 5);
        gfx_bitmap_copy_scaling_with_key(src.get(), keyed.get());
        gfx_bitmap_copy_scaling(*src, *color);
        for (int32_t y = 0; y < 3; y++) {
            for (int32_t x = 0; x < 4; x++) {
                const int32_t want =
                    c.drawn ? pixel(src.get(), (x * dx) / 1024, (y * dy) / 1024) : 5;
                EXPECT_EQ(pixel(keyed.get(), x, y), want) << c.what << " " << x << "," << y;
                EXPECT_EQ(pixel(color.get(), x, y), c.drawn ? want & 0x00FFFFFF : 5) << c.what;
            }
        }
    }
}

TEST(RowBlend, Cases) {
    struct Case {
        uint32_t src, dst, expect;
    };
    const Case cases[] = {
        {0x80FFFFFF, 0xFF000000, 0xFF7F7F7F}, {0x01FFFFFF, 0xFFFFFFFF, 0xFFFEFEFE},
        {0xFF123456, 0x00ABCDEF, 0xFF123456}, {0x00123456, 0x12ABCDEF, 0x12ABCDEF},
        {0x80FFFFFF, 0x00000000, 0xFF7F7F7F}, {0xFE102030, 0x00000000, 0xFF0F1F2F},
    };
    for (const auto& c : cases) {
        int32_t s = W(c.src), d = W(c.dst);
        gfx_alfa_line(&s, 1, &d);
        EXPECT_EQ(static_cast<uint32_t>(d), c.expect) << std::hex << c.src << " over " << c.dst;
    }
    int32_t s[3] = {W(0xFF010203), W(0xFF010203), W(0xFF010203)};
    int32_t d[3] = {4, 5, 6};
    gfx_alfa_line(s, 0, d);
    gfx_alfa_line(s, -2, d);
    EXPECT_EQ(d[0] + d[1] + d[2], 15);
}

TEST(BlendedCopy, BlendsTheDestinationSizedPart) {
    auto src = filled_bitmap(6, 5, W(0x80FFFFFF));
    src->pBitmap[5] = W(0xFF00FF00);  // outside the destination's columns
    auto parent = filled_bitmap(6, 4, W(0xFF000000));
    BitmapPtr dst(gfx_map_bitmap_from_buffer(parent.get(), 1, 1, 3, 2));
    gfx_bitmap_copy_with_alpha(src.get(), dst.get());
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 6; x++) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(static_cast<uint32_t>(pixel(parent.get(), x, y)),
                      inside ? 0xFF7F7F7Fu : 0xFF000000u)
                << x << "," << y;
        }
    }
}

namespace {

using LineFn = void (*)(const int32_t*, int32_t, int32_t*);

struct Variant {
    const char* name;
    LineFn fn;
};

void through_dispatch(const int32_t* src, int32_t width, int32_t* dst) {
    gfx_alfa_line_neon(const_cast<int32_t*>(src), width, dst);
}

// Every row blend of the vector family that this build has: the one of each kernel set (the
// NEON code where the build has it, the plain lane rule in the others), and the operation.
std::vector<Variant> vector_blend_variants() {
    std::vector<Variant> v = {{"dispatch", through_dispatch}};
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        v.push_back({gfx_isa_name(k->isa), k->blend_groups});
    }
    return v;
}

// The lane rule on bytes as they lie in memory (blue, green, red, alpha): whole groups of 8
// pixels, channel = (a * s + (255 - a) * d) >> 8, alpha lane from the destination.
void lane_rule(const int32_t* src, int32_t width, int32_t* dst) {
    for (int32_t g = 0; g + 8 <= width; g += 8) {
        for (int32_t i = g; i < g + 8; i++) {
            uint8_t s[4], d[4];
            std::memcpy(s, &src[i], 4);
            std::memcpy(d, &dst[i], 4);
            const unsigned a = s[3];
            for (int c = 0; c < 3; c++) {
                d[c] = static_cast<uint8_t>((s[c] * a + d[c] * (255 - a)) >> 8);
            }
            std::memcpy(&dst[i], d, 4);
        }
    }
}

}  // namespace

TEST(VectorRowBlend, LaneRuleCases) {
    struct Case {
        uint32_t src, dst;
        int32_t width;
        uint32_t expect;  // for the pixels of whole groups of 8
        int32_t changed;  // how many leading pixels change
    };
    const Case cases[] = {
        {0xFFFFFFFF, 0x00000000, 8, 0x00FEFEFE, 8},    // no shortcut for opaque
        {0x00123456, 0xFF808080, 8, 0xFF7F7F7F, 8},    // none for transparent either
        {0x80FFFFFF, 0x40000000, 16, 0x407F7F7F, 16},  // the destination's alpha stays
        {0xFFFFFFFF, 0x00000000, 13, 0x00FEFEFE, 8},   // a remainder of 5 is left out
        {0xFFFFFFFF, 0x00000000, 7, 0, 0},
        {0xFFFFFFFF, 0x00000000, 0, 0, 0},
        {0xFFFFFFFF, 0x00000000, -9, 0, 0},
    };
    for (const auto& v : vector_blend_variants()) {
        for (const auto& c : cases) {
            std::vector<int32_t> src(24, W(c.src)), dst(24, W(c.dst));
            v.fn(src.data(), c.width, dst.data());
            for (int32_t i = 0; i < 24; i++) {
                EXPECT_EQ(static_cast<uint32_t>(dst[static_cast<size_t>(i)]),
                          i < c.changed ? c.expect : c.dst)
                    << v.name << " width " << c.width << " pixel " << i;
            }
        }
    }
}

// Every alpha, random colours, widths 0 to 40 at every alignment, against the lane rule;
// the guard words around the line stay untouched.
TEST(VectorRowBlend, MatchesTheLaneRule) {
    std::mt19937 rng(11);
    for (const auto& v : vector_blend_variants()) {
        for (int32_t width = 0; width <= 40; width++) {
            for (int32_t start = 0; start < 8; start++) {
                std::vector<int32_t> src(64), dst(64);
                for (size_t i = 0; i < 64; i++) {
                    src[i] = W(rng());
                    dst[i] = W(rng());
                }
                for (int32_t i = 0; i < width; i++) {  // every alpha comes round
                    const auto a = static_cast<uint32_t>((width * 8 + start) * 41 + i * 7) & 0xFF;
                    auto& p = src[static_cast<size_t>(start + i)];
                    p = W((static_cast<uint32_t>(p) & 0xFFFFFF) | a << 24);
                }
                std::vector<int32_t> expect = dst;
                lane_rule(src.data() + start, width, expect.data() + start);
                v.fn(src.data() + start, width, dst.data() + start);
                ASSERT_EQ(dst, expect) << v.name << " width " << width << " start " << start;
            }
        }
        // All 256 alphas in one line, over every destination byte value.
        std::vector<int32_t> src(256), dst(256);
        for (uint32_t a = 0; a < 256; a++) {
            src[a] = W(a << 24 | (rng() & 0xFFFFFF));
            dst[a] = W(rng());
        }
        std::vector<int32_t> expect = dst;
        lane_rule(src.data(), 256, expect.data());
        v.fn(src.data(), 256, dst.data());
        ASSERT_EQ(dst, expect) << v.name;
    }
}

TEST(Dimm, Cases) {
    struct Case {
        uint32_t p;
        int32_t by;
        uint32_t expect;
    };
    const Case cases[] = {
        {0x80102030, 24, 0x80000818},   {0x00000000, 24, 0x00000000}, {0xFF000000, 24, 0xFF000000},
        {0x00FFFFFF, 256, 0x00000000},  {0x7F102030, 0, 0x7F102030},  {0x7FFFFFFF, -1, 0x7FFFFFFF},
        {0x7F102030, -300, 0x7F102030}, {0x01010101, 1, 0x01000000},
    };
    for (const auto& c : cases) {
        auto b = filled_bitmap(3, 2, W(c.p));
        gfx_dimm_buffer(b.get(), c.by);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(static_cast<uint32_t>(b->pBitmap[i]), c.expect)
                << std::hex << c.p << " by " << std::dec << c.by;
        }
    }
    auto parent = filled_bitmap(4, 3, W(0xFF808080));
    BitmapPtr view(gfx_map_bitmap_from_buffer(parent.get(), 1, 1, 2, 1));
    gfx_dimm_buffer(view.get(), 0x10);
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(static_cast<uint32_t>(parent->pBitmap[i]),
                  (i == 5 || i == 6) ? 0xFF707070u : 0xFF808080u)
            << i;
    }
}
