// The fast variants against their plain references on random inputs: random sizes, odd
// widths, views that start at odd offsets of a wider parent, every alpha. Each case runs
// the reference and the fast code over every kernel set that this build has and this
// processor runs (the plain set, SSE2 and AVX2, or NEON) on copies of the same pixels, and
// compares every word of the parent buffer, so a word written outside the rectangle shows
// too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "demo.h"
#include "demo_fade.h"
#include "demo_tunnel.h"
#include "fire_filter.h"
#include "fire_filter_variants.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "gfx_panel.h"
#include "test_bitmaps.h"

namespace {

using fbtest::Canvas;

std::mt19937& rng() {
    static std::mt19937 r(20261222);
    return r;
}
int32_t uniform(int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng());
}
uint32_t word() {
    return static_cast<uint32_t>(rng()());
}

// Random pixel words whose alpha bytes favour the values with their own paths: 0, 255, other.
int32_t pixel_with_mixed_alpha() {
    const uint32_t alphas[] = {0x00, 0xFF, 0x80, 0x01, 0xFE};
    const int pick = uniform(0, 6);
    const uint32_t a = pick < 5 ? alphas[pick] : word() >> 24;
    return static_cast<int32_t>((word() & 0x00FFFFFFu) | (a << 24));
}

Canvas random_canvas(int32_t w, int32_t h, int32_t (*pixel)()) {
    const int32_t ox = uniform(0, 5), oy = uniform(0, 3);
    Canvas c(w + ox + uniform(0, 5), h + oy + uniform(0, 3), ox, oy, w, h);
    for (int32_t& v : c.all()) {
        v = pixel();
    }
    return c;
}

Canvas tight_canvas(int32_t w, int32_t h, int32_t (*pixel)()) {
    Canvas c(w, h, 0, 0, w, h);
    for (int32_t& v : c.all()) {
        v = pixel();
    }
    return c;
}

int32_t any_pixel() {
    return static_cast<int32_t>(word());
}

TEST(FastPaths, ClearAndSetAlphaMatchThePlainLoops) {
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (int round = 0; round < 200; round++) {
            Canvas a = random_canvas(uniform(0, 67), uniform(0, 9), any_pixel);
            Canvas b = a;
            // Values whose four bytes are equal take the memset road; the others the vector store.
            const int32_t value = round % 3 == 0 ? 0 : (round % 3 == 1 ? -1 : any_pixel());
            gfx_clear_buffer_C(&a.view, value);
            gfx_clear_buffer_FAST(k, &b.view, value);
            ASSERT_EQ(a.words(), b.words()) << "clear, round " << round;
            const int32_t alpha = round < 2 ? 0x1FF : uniform(-300, 300);
            gfx_set_alpha_C(&a.view, alpha);
            gfx_set_alpha_FAST(k, &b.view, alpha);
            ASSERT_EQ(a.words(), b.words()) << "set alpha " << alpha << ", round " << round;
        }
    }
}

TEST(FastPaths, RowBlendMatchesThePlainBlendForEveryAlpha) {
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (int32_t alpha = 0; alpha < 256; alpha++) {
            const int32_t w = uniform(0, 45);
            std::vector<int32_t> src(static_cast<size_t>(w) + 3), dst(static_cast<size_t>(w) + 3);
            for (size_t i = 0; i < src.size(); i++) {
                src[i] = static_cast<int32_t>((word() & 0x00FFFFFFu) |
                                              (static_cast<uint32_t>(alpha) << 24));
                dst[i] = any_pixel();
            }
            // Every alpha in one run, plus a run of mixed alphas, from an unaligned start.
            std::vector<int32_t> mixed(src.size());
            for (int32_t& v : mixed) {
                v = pixel_with_mixed_alpha();
            }
            for (const auto* s : {&src, &mixed}) {
                std::vector<int32_t> plain = dst, fast = dst;
                gfx_alfa_line_C(s->data() + 1, w, plain.data() + 1);
                k->blend_row(s->data() + 1, w, fast.data() + 1);
                ASSERT_EQ(plain, fast) << "alpha " << alpha << ", width " << w;
            }
        }
        // The whole-bitmap blend, row by row between views.
        for (int round = 0; round < 40; round++) {
            const int32_t w = uniform(0, 40), h = uniform(0, 6);
            Canvas src = random_canvas(w, h, pixel_with_mixed_alpha);
            Canvas a = random_canvas(w, h, any_pixel);
            Canvas b = a;
            gfx_bitmap_copy_with_alpha_C(&src.view, &a.view);
            gfx_bitmap_copy_with_alpha_FAST(k, &src.view, &b.view);
            ASSERT_EQ(a.words(), b.words()) << w << "x" << h;
        }
    }
}

// The presenter's rows in every kind of layout, of every length from 0 on and from odd
// addresses: the bytes of the plain kernel, and none written past the row's pixels.
TEST(FastPaths, PanelRowsMatchThePlainRows) {
    struct Layout {
        int32_t bytes;
        uint32_t offset[4], length[4];
    };
    const Layout layouts[] = {
        {2, {11, 5, 0, 0}, {5, 6, 5, 0}},  {2, {0, 5, 11, 0}, {5, 6, 5, 0}},
        {3, {16, 8, 0, 0}, {8, 8, 8, 0}},  {3, {0, 8, 16, 0}, {8, 8, 8, 0}},
        {4, {0, 8, 16, 24}, {8, 8, 8, 8}}, {4, {8, 16, 24, 0}, {8, 8, 8, 0}},
        {4, {16, 8, 0, 24}, {8, 8, 8, 8}}, {2, {10, 5, 0, 15}, {5, 5, 5, 1}},
        {3, {12, 6, 0, 0}, {6, 6, 6, 0}},  {4, {22, 12, 2, 0}, {8, 8, 8, 0}},
    };
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (const Layout& l : layouts) {
            gfx_panel_layout panel;
            panel.bits_per_pixel = static_cast<uint32_t>(l.bytes) * 8;
            panel.red = {l.offset[0], l.length[0]};
            panel.green = {l.offset[1], l.length[1]};
            panel.blue = {l.offset[2], l.length[2]};
            panel.transp = {l.offset[3], l.length[3]};
            const gfx_panel_format f = gfx_panel_format_of(panel);
            for (int32_t n = 0; n < 100; n++) {
                std::vector<int32_t> words(static_cast<size_t>(n) + 3);
                for (int32_t& w : words) {
                    w = pixel_with_mixed_alpha();
                }
                const size_t shift = static_cast<size_t>(uniform(0, 3));
                const size_t size = static_cast<size_t>(n) * 4 + 8;
                std::vector<uint8_t> a(size, 0xA5), b(size, 0xA5);
                gfx_panel_row_C(&f, words.data() + shift, n, a.data() + shift);
                k->panel_row(&f, words.data() + shift, n, b.data() + shift);
                ASSERT_EQ(a, b) << "layout of " << l.bytes << " bytes, red at " << l.offset[0]
                                << ", " << n << " pixels";
            }
        }
    }
}

TEST(FastPaths, KeyedScaledCopyMatchesThePlainCopy) {
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (int round = 0; round < 300; round++) {
            // Opaque sources (the rows copied whole), mixed ones, and the sizes of the show.
            const bool opaque = round % 2 == 0;
            int32_t sw = uniform(1, 40), sh = uniform(1, 30), dw = uniform(0, 90),
                    dh = uniform(0, 70);
            if (round == 0) {
                sw = 800, sh = 600, dw = 1680, dh = 1050;
            } else if (round == 1) {
                sw = 32, sh = 32, dw = 48, dh = uniform(3, 48);
            }
            Canvas src = random_canvas(sw, sh,
                                       opaque ? [] { return any_pixel() | int32_t(0xFF000000u); }
                                              : pixel_with_mixed_alpha);
            if (opaque && round % 4 == 0) {
                // One transparent word in one row: that row must take the per-pixel test.
                src.view.pBitmap[uniform(0, sh - 1) * src.view.buffer_width + uniform(0, sw - 1)] =
                    0;
            }
            Canvas a = random_canvas(dw, dh, any_pixel);
            Canvas b = a;
            gfx_bitmap_copy_scaling_with_key_C(&src.view, &a.view);
            gfx_bitmap_copy_scaling_with_key_FAST(k, &src.view, &b.view);
            ASSERT_EQ(a.words(), b.words()) << sw << "x" << sh << " -> " << dw << "x" << dh;
        }
    }
}

TEST(FastPaths, StretchedRowMatchesTheRunningSum) {
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (int round = 0; round < 300; round++) {
            // Rows past the plan's tables (4096 words) too.
            const int32_t sw = round < 3 ? uniform(1, 3000) : uniform(1, 70);
            const int32_t n = round < 3 ? uniform(4000, 5000) : uniform(0, 200);
            const int32_t step = n == 0 ? 0 : (sw * 1024) / std::max(n, 1);
            // Mostly opaque rows, some with a few other alphas among them.
            std::vector<int32_t> src(static_cast<size_t>(sw));
            for (int32_t& v : src) {
                v = round % 3 == 0 ? pixel_with_mixed_alpha()
                                   : (any_pixel() | int32_t(0xFF000000u));
            }
            if (round % 3 == 1) {
                src[static_cast<size_t>(uniform(0, sw - 1))] &= 0x00FFFFFF;
            }
            std::vector<int32_t> want(static_cast<size_t>(n) + 2, 7), got = want;
            for (int32_t x = 0; x < n; x++) {
                want[static_cast<size_t>(x) + 1] = src[static_cast<size_t>((x * step) / 1024)];
            }
            gfx_stretch_plan plan;
            k->stretch_plan_init(&plan, sw, n, step, got.data() + 1);
            k->stretch_row(&plan, src.data(), got.data() + 1);
            ASSERT_EQ(want, got) << sw << " -> " << n;

            // Keyed: only opaque samples are stored, and the answer says whether all were.
            bool all_opaque = true;
            std::vector<int32_t> keyed_want(static_cast<size_t>(n) + 2, 7), keyed_got = keyed_want;
            for (int32_t x = 0; x < n; x++) {
                const int32_t p = src[static_cast<size_t>((x * step) / 1024)];
                if ((static_cast<uint32_t>(p) >> 24) == 0xFF) {
                    keyed_want[static_cast<size_t>(x) + 1] = p;
                } else {
                    all_opaque = false;
                }
            }
            ASSERT_EQ(k->stretch_row_keyed(&plan, src.data(), keyed_got.data() + 1), all_opaque);
            ASSERT_EQ(keyed_want, keyed_got) << "keyed " << sw << " -> " << n;
        }
    }
}

int32_t fire_cell() {
    return uniform(0, 255);
}

TEST(FastPaths, FireStepMatchesThePlainStep) {
    // The show's grid, and random grids in views whose stride is wider than the row.
    for (const fire_kernels* k : fire_kernel_table().sets()) {
        for (int round = 0; round < 60; round++) {
            const int32_t w = round == 0 || round == 30 ? 480 : uniform(1, 70);
            const int32_t h = round == 0 || round == 30 ? 125 : uniform(0, 12);
            // Round 1 has a stride equal to its width: the right edge reads on into the next
            // row.
            Canvas a = round == 1 ? tight_canvas(w, h, fire_cell) : random_canvas(w, h, fire_cell);
            // From round 30 on, a few words outside 0 .. 255 (a row of bytes takes a kernel of
            // its own; any other takes the word kernel), at the row ends too.
            const int32_t odd_words[] = {256, -1, 0x3FF, INT32_MIN / 4096, 1 << 18};
            for (int n = 0; round >= 30 && w * h > 0 && n < 1 + round % 3; n++) {
                const int32_t at = n == 0 ? w - 1 : uniform(0, w * h - 1);
                a.view.pBitmap[(at / w) * a.view.buffer_width + at % w] = odd_words[round % 5];
            }
            Canvas b = a;
            const int32_t fuel = round % 2;
            for (int step = 0; step < 3; step++) {
                std::srand(static_cast<unsigned>(round * 7 + step));
                Fire_Effect_Math_C(&a.view, fuel);
                std::srand(static_cast<unsigned>(round * 7 + step));
                Fire_Effect_Math_FAST(k, &b.view, fuel);
                ASSERT_EQ(a.words(), b.words())
                    << gfx_isa_name(k->gfx->isa) << " " << w << "x" << h << ", step " << step;
            }
        }
    }
}

TEST(FastPaths, FireStepLeavesColdRowsAlike) {
    // A cold fire with warm cells here and there: rows and pairs of rows all 255 are left as
    // they are by the fast step, and a single warm cell anywhere in a row (the first and last
    // columns too) or one word above 255 keeps its row and the row above it computed.
    struct Warm {
        int32_t row, column, value;  // column -1: the last
    };
    const Warm cases[][2] = {
        {{-1, 0, 255}, {-1, 0, 255}},  // all cold
        {{3, -1, 254}, {-1, 0, 255}}, {{3, 0, 200}, {-1, 0, 255}},  {{3, 1, 0}, {-1, 0, 255}},
        {{5, 240, 100}, {9, -1, 0}},  {{0, 17, 1}, {-1, 0, 255}},   {{7, 30, 256}, {-1, 0, 255}},
        {{11, -1, 3}, {11, 0, 3}},    {{2, 2, 254}, {12, 99, 128}},
    };
    for (const fire_kernels* k : fire_kernel_table().sets()) {
        for (const auto& warm : cases) {
            for (const int32_t w : {480, 37}) {
                Canvas a = random_canvas(w, 14, [] { return 255; });
                for (const Warm& c : warm) {
                    if (c.row >= 0) {
                        a.view.pBitmap[c.row * a.view.buffer_width +
                                       (c.column < 0 ? w - 1 : c.column % w)] = c.value;
                    }
                }
                Canvas b = a;
                for (int step = 0; step < 4; step++) {
                    std::srand(static_cast<unsigned>(step));
                    Fire_Effect_Math_C(&a.view, step % 2);
                    std::srand(static_cast<unsigned>(step));
                    Fire_Effect_Math_FAST(k, &b.view, step % 2);
                    ASSERT_EQ(a.words(), b.words())
                        << gfx_isa_name(k->gfx->isa) << " " << w << " wide, warm cell at row "
                        << warm[0].row << ", step " << step;
                }
            }
        }
    }
}

TEST(FastPaths, FireDrawMatchesThePlainDraw) {
    // The fire's own table (its colours worked out), one with another alpha, and two that
    // only look up: one word off the ramp, and random words.
    int32_t* ramp = Fire_Effect_Generate_ColTable(255);
    int32_t* other_alpha = Fire_Effect_Generate_ColTable(0x5A);
    ASSERT_NE(ramp, nullptr);
    ASSERT_NE(other_alpha, nullptr);
    std::vector<int32_t> one_off(ramp, ramp + 256), random_words(256);
    one_off[200] ^= 1;
    for (int32_t& v : random_words) {
        v = any_pixel();
    }
    const int32_t* const tables[] = {ramp, other_alpha, one_off.data(), random_words.data()};
    // The show's sizes, then random ones; rows of 16 words and more take the row kernels.
    const int32_t show_sizes[][4] = {
        {480, 120, 1680, 1050}, {480, 120, 800, 480}, {480, 120, 480, 272}, {480, 120, 1024, 600}};
    for (const fire_kernels* k : fire_kernel_table().sets()) {
        for (int round = 0; round < 80; round++) {
            int32_t fw = uniform(1, 60), fh = uniform(1, 20), dw = uniform(0, 150),
                    dh = uniform(0, 60);
            const int32_t* table = tables[round % 4];
            if (round < 8) {  // each of the show's sizes with the ramp and with a look-up table
                fw = show_sizes[round / 2][0], fh = show_sizes[round / 2][1];
                dw = show_sizes[round / 2][2], dh = show_sizes[round / 2][3];
                table = round % 2 == 0 ? ramp : one_off.data();
            } else if (round < 12) {  // one cell per word: the stretch is a copy
                dw = fw;
            }
            Canvas fire = random_canvas(fw, fh, [] { return uniform(0, 0x3FF); });
            Canvas a = random_canvas(dw, dh, any_pixel);
            Canvas b = a;
            Fire_Effect_Draw_C(&a.view, &fire.view, const_cast<int32_t*>(table));
            Fire_Effect_Draw_FAST(k, &b.view, &fire.view, const_cast<int32_t*>(table));
            ASSERT_EQ(a.words(), b.words()) << gfx_isa_name(k->gfx->isa) << " " << fw << "x" << fh
                                            << " -> " << dw << "x" << dh << ", round " << round;
        }
    }
    std::free(other_alpha);
    std::free(ramp);
}

TEST(FastPaths, RingMatchesThePlainRing) {
    Init_SinTable();
    struct Case {
        int32_t cx, cy, dia;
    };
    // Rings inside, partly outside, far outside; mirrored, on one pixel, and sizes past the
    // 32-bit shortcut.
    const Case cases[] = {{40, 30, 400},  {5, 60, 3380},    {-200, 10, 900},   {30, 20, 0},
                          {30, 20, -640}, {79, 0, 1 << 20}, {1 << 30, 5, 100}, {20, 10, 77}};
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        for (const Case& c : cases) {
            Canvas a = random_canvas(80, 61, any_pixel);
            Canvas b = a;
            Effect_Ring_C(&a.view, c.cx, c.cy, c.dia, static_cast<int32_t>(0xFF0000C0u));
            Effect_Ring_FAST(k, &b.view, c.cx, c.cy, c.dia, static_cast<int32_t>(0xFF0000C0u));
            ASSERT_EQ(a.words(), b.words())
                << gfx_isa_name(k->isa) << " " << c.cx << "," << c.cy << " dia " << c.dia;
        }
    }
}

// Scaled points against the plain kernel: figures of ring-like and extreme factors, sizes up to
// the kernels' limit, centres inside, beside and far from the frame. The frame and the
// recorded addresses of the points inside, in order, must match.
TEST(FastPaths, PlottedPointsMatchThePlainPoints) {
    constexpr int32_t most = GFX_POINTS_LIMIT - 1;
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (int round = 0; round < 200; round++) {
            const int32_t w = uniform(1, 90), h = uniform(1, 60), n = 4 * uniform(0, 12);
            std::vector<int32_t> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
            const int32_t reach = round % 4 == 0 ? most : 1023;
            for (size_t j = 0; j < px.size(); j++) {
                px[j] = uniform(-reach, reach);
                py[j] = uniform(-reach, reach);
            }
            const int32_t s = round % 5 == 0 ? most : uniform(0, round % 2 == 0 ? 4096 : most);
            const int32_t far = (1 << 30) - 1;
            const int32_t cx =
                round % 7 == 0 ? (round % 2 == 0 ? far : -far) : uniform(-40, w + 40);
            const int32_t cy = uniform(-30, h + 30);
            std::vector<int32_t> plain(static_cast<size_t>(w) * h), fast;
            for (int32_t& v : plain) {
                v = any_pixel();
            }
            fast = plain;
            std::vector<uintptr_t> plain_at(px.size()), fast_at(px.size());
            const int32_t plain_count = gfx_plot_points_C(px.data(), py.data(), n, s, cx, cy,
                                                          plain.data(), w, h, -5, plain_at.data());
            const int32_t fast_count = k->plot_points(px.data(), py.data(), n, s, cx, cy,
                                                      fast.data(), w, h, -5, fast_at.data());
            ASSERT_EQ(plain, fast) << w << "x" << h << ", s " << s << " at " << cx << "," << cy;
            ASSERT_EQ(plain_count, fast_count);
            for (int32_t j = 0; j < plain_count; j++) {
                ASSERT_EQ(plain_at[j] - reinterpret_cast<uintptr_t>(plain.data()),
                          fast_at[j] - reinterpret_cast<uintptr_t>(fast.data()))
                    << "point " << j;
            }
        }
    }
}

// The kernels for figures that lie wholly inside the frame against the plain kernel, which
// tests every point: the same frame, count and addresses.
TEST(FastPaths, PointsKnownInsideMatchThePlainPoints) {
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (int round = 0; round < 100; round++) {
            const int32_t w = uniform(1, 90), h = uniform(1, 60), n = 4 * uniform(0, 12);
            // Factors of 64 and more keep every figure coordinate below GFX_POINTS_LIMIT.
            const int32_t s = round % 10 == 0 ? 0 : uniform(64, 4096 * 4);
            const int32_t cx = uniform(0, w - 1), cy = uniform(0, h - 1);
            // Each coordinate's offset stays within the frame: |s * p / 4096| <= the room.
            const int32_t rx = std::min(cx, w - 1 - cx), ry = std::min(cy, h - 1 - cy);
            std::vector<int32_t> px(static_cast<size_t>(n)), py(static_cast<size_t>(n));
            for (size_t j = 0; j < px.size(); j++) {
                px[j] = s == 0 ? uniform(-1023, 1023) : uniform(-rx, rx) * 4096 / s;
                py[j] = s == 0 ? uniform(-1023, 1023) : uniform(-ry, ry) * 4096 / s;
            }
            std::vector<int32_t> plain(static_cast<size_t>(w) * h), fast;
            for (int32_t& v : plain) {
                v = any_pixel();
            }
            fast = plain;
            std::vector<uintptr_t> plain_at(px.size()), fast_at(px.size());
            ASSERT_EQ(gfx_plot_points_C(px.data(), py.data(), n, s, cx, cy, plain.data(), w, h, -5,
                                        plain_at.data()),
                      n);
            ASSERT_EQ(k->plot_points_inside(px.data(), py.data(), n, s, cx, cy, fast.data(), w, -5,
                                            fast_at.data()),
                      n);
            ASSERT_EQ(plain, fast) << w << "x" << h << ", s " << s << " at " << cx << "," << cy;
            for (int32_t j = 0; j < n; j++) {
                ASSERT_EQ(plain_at[j] - reinterpret_cast<uintptr_t>(plain.data()),
                          fast_at[j] - reinterpret_cast<uintptr_t>(fast.data()))
                    << "point " << j;
            }
        }
    }
}

// The bounds that let the fast tunnel frame leave out the rings around a small frame and test
// no point of a ring inside it: no point of a ring of any size the kernels take lies nearer
// to its centre than the inner bound, nor further along an axis than the outer.
TEST(FastPaths, RingPointsLieWithinTheirBounds) {
    Init_SinTable();
    Canvas frame = tight_canvas(4, 4, any_pixel);
    frame.view.original = 1;
    tunnel_trail trail;
    Tunnel_Trail_Open(&trail, &frame.view);
    ASSERT_NE(trail.at, nullptr);
    EXPECT_GT(trail.inner, 1000);
    EXPECT_LE(trail.outer, 1024);
    for (int64_t dia = 1; dia < GFX_POINTS_LIMIT; dia++) {
        const int64_t inner = (dia * trail.inner) / 4096 - 2;
        for (int32_t j = 0; j < TUNNEL_POINTS; j++) {
            const int64_t x = (dia * trail.ring_x[j]) / 4096, y = (dia * trail.ring_y[j]) / 4096;
            if (inner > 0 && x * x + y * y < inner * inner) {
                FAIL() << "dia " << dia << ", point " << j;
            }
            const int64_t outer = (dia * trail.outer) / 4096;
            if (std::abs(x) > outer || std::abs(y) > outer) {
                FAIL() << "dia " << dia << ", point " << j << " beyond the outer bound";
            }
        }
    }
    Tunnel_Trail_Close(&trail);
}

// FNV-1a over the words of a parent buffer.
uint64_t hash_of(std::span<const int32_t> words) {
    uint64_t h = 14695981039346656037ull;
    for (const int32_t v : words) {
        h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
    }
    return h;
}

// The tunnel's frames, the plain way (a whole clear each frame) and the fast way (the points of
// the frame before cleared), compared frame by frame from random contents left by an earlier
// scene: the rings growing from none to the full list and on. The small frames have rings
// falling off every edge; a view and a gapped bitmap must fall back to the whole clear.
TEST(FastPaths, TunnelFramesMatchThePlainFrames) {
    Init_SinTable();
    struct Case {
        int32_t w, h, frames;
        bool tight;  // a gap-free owning frame, as the show's
    };
    const Case cases[] = {{640, 400, 320, true}, {211, 97, 400, true}, {33, 21, 300, true},
                          {1, 1, 200, true},     {97, 61, 250, false}, {1680, 1050, 152, true}};
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (const Case& c : cases) {
            Canvas a =
                c.tight ? tight_canvas(c.w, c.h, any_pixel) : random_canvas(c.w, c.h, any_pixel);
            if (c.tight) {
                a.view.original = 1;  // only the shape is examined: the words stay the vector's
            }
            Canvas b = a;
            std::vector<int32_t> plain_list(4 * TUNNEL_RINGS), fast_list(4 * TUNNEL_RINGS);
            auto rings_of = [](std::vector<int32_t>& v) {
                return tunnel_rings{v.data(), v.data() + TUNNEL_RINGS, v.data() + 2 * TUNNEL_RINGS,
                                    v.data() + 3 * TUNNEL_RINGS};
            };
            tunnel_rings plain = rings_of(plain_list), fast = rings_of(fast_list);
            tunnel_trail trail;
            Tunnel_Trail_Open(&trail, &b.view);
            ASSERT_EQ(trail.at != nullptr, c.tight) << c.w << "x" << c.h;
            for (int32_t loops = 0; loops < c.frames; loops++) {
                Tunnel_Draw_Frame_C(&a.view, &plain);
                Tunnel_Draw_Frame_FAST(k, &b.view, &trail, &fast);
                // Hashes first, so that a mismatch names its frame without printing 7 MB.
                ASSERT_EQ(hash_of(a.all()), hash_of(b.all()))
                    << c.w << "x" << c.h << ", frame " << loops;
                Tunnel_Age_Rings(&plain, loops, c.w / 2, c.h / 2);
                Tunnel_Age_Rings(&fast, loops, c.w / 2, c.h / 2);
            }
            ASSERT_EQ(a.words(), b.words()) << c.w << "x" << c.h;
            Tunnel_Trail_Close(&trail);
        }
    }
}

// A ring that the fast frame cannot record (its size is past the 32-bit shortcut) is plotted
// the plain way and the frame after it is cleared whole: the frames still equal the plain ones.
TEST(FastPaths, TunnelFrameAfterAnUnrecordedRingIsClearedWhole) {
    Init_SinTable();
    Canvas a = tight_canvas(120, 90, any_pixel);
    a.view.original = 1;
    Canvas b = a;
    std::vector<int32_t> list(4 * TUNNEL_RINGS, 0);
    tunnel_rings r{list.data(), list.data() + TUNNEL_RINGS, list.data() + 2 * TUNNEL_RINGS,
                   list.data() + 3 * TUNNEL_RINGS};
    tunnel_trail trail;
    Tunnel_Trail_Open(&trail, &b.view);
    ASSERT_NE(trail.at, nullptr);
    for (int32_t frame = 0; frame < 4; frame++) {
        // Frame 1 has a huge ring, the others ordinary ones.
        r.x_buffer[0] = 60, r.y_buffer[0] = 45, r.col_buffer[0] = -1;
        r.dia_buffer[0] = frame == 1 ? (1 << 21) + 5 : 300 + frame;
        Tunnel_Draw_Frame_C(&a.view, &r);
        Tunnel_Draw_Frame_FAST(gfx_kernel_table().sets().back(), &b.view, &trail, &r);
        ASSERT_EQ(a.words(), b.words()) << "frame " << frame;
    }
    Tunnel_Trail_Close(&trail);
}

// The fast fade frame against the plain one (clear, set alpha, blend, keyed stretch through a
// scratch bitmap): the picture's words and the frame's must match, for every alpha, pictures
// larger and smaller than the frame, views with odd offsets, and the show's own sizes. The
// picture wider than the fast frame's row takes the plain frame.
TEST(FastPaths, FadeFramesMatchThePlainFrames) {
    struct Case {
        int32_t sw, sh, dw, dh;
    };
    std::vector<Case> cases = {{800, 600, 1680, 1050}, {800, 600, 640, 480}, {5000, 3, 97, 5},
                               {1, 1, 1, 1},           {3, 2, 1, 7},         {64, 64, 64, 64}};
    for (int round = 0; round < 60; round++) {
        cases.push_back({uniform(1, 70), uniform(1, 40), uniform(1, 150), uniform(1, 90)});
    }
    std::vector<int32_t> alphas = {256, -1, 0x1FF, INT32_MIN, 20, 255, 0};
    for (const gfx_kernels* k : gfx_kernel_table().sets()) {
        SCOPED_TRACE(gfx_isa_name(k->isa));
        for (size_t n = 0; n < cases.size(); n++) {
            const Case& c = cases[n];
            Canvas pa = random_canvas(c.sw, c.sh, any_pixel);
            Canvas fa = random_canvas(c.dw, c.dh, any_pixel);
            Canvas pb = pa, fb = fa;
            Canvas tmp = tight_canvas(c.sw, c.sh, any_pixel);
            // The show's sizes take a few alphas; the small ones every alpha, one after another
            // on the same picture as the fade does.
            std::vector<int32_t> run = alphas;
            if (n >= 6) {
                for (int32_t a = 0; a < 256; a += (n % 2 == 0 ? 1 : 37)) {
                    run.push_back(a);
                }
            }
            for (const int32_t alpha : run) {
                Fade_Frame_C(&pa.view, &tmp.view, &fa.view, alpha);
                Fade_Frame_FAST(k, &pb.view, &tmp.view, &fb.view, alpha);
                ASSERT_EQ(hash_of(pa.all()), hash_of(pb.all()))
                    << "picture " << c.sw << "x" << c.sh << ", alpha " << alpha;
                ASSERT_EQ(hash_of(fa.all()), hash_of(fb.all()))
                    << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << ", alpha " << alpha;
            }
        }
    }
}

// How often the fast code called each kernel of the spy set below.
struct spy_calls {
    int fill = 0, set_alpha = 0, fade = 0, plan = 0, stretch = 0, keyed = 0;
};
spy_calls calls;

// The plain kernels, each counting its calls: fast code given this set must run these, not
// the set that the table chose (with vector code off, nothing but plain code runs).
gfx_kernels spy_set() {
    gfx_kernels k = *gfx_kernels_for(gfx_isa::none);
    k.fill_row = [](int32_t* p, int32_t n, int32_t v) {
        calls.fill++;
        gfx_fill_row_C(p, n, v);
    };
    k.set_alpha_row = [](int32_t* p, int32_t n, uint32_t top) {
        calls.set_alpha++;
        gfx_set_alpha_row_C(p, n, top);
    };
    k.fade_row = [](int32_t* p, int32_t n, uint32_t a8, int32_t* out) {
        calls.fade++;
        gfx_fade_row_C(p, n, a8, out);
    };
    k.stretch_plan_init = [](gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                             const int32_t* dst_row) {
        calls.plan++;
        gfx_stretch_plan_init_C(plan, src_width, n, step, dst_row);
    };
    k.stretch_row = [](const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
        calls.stretch++;
        gfx_stretch_row_C(plan, src, dst);
    };
    k.stretch_row_keyed = [](const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
        calls.keyed++;
        return gfx_stretch_row_keyed_C(plan, src, dst);
    };
    return k;
}

// Fast code used to reach vector code of its own choosing: the tunnel's fast frame cleared
// and plotted its unrecorded rings through the operations that choose again, and a direct
// call ran SSE2 or NEON even with vector code off. Each row: fast code given the spy set,
// and the spy's calls that prove it ran the set's kernels.
TEST(Regressions, FastCodeRunsTheKernelsItIsGiven) {
    Init_SinTable();
    const gfx_kernels spy = spy_set();
    struct Regression {
        const char* what;
        void (*run)(const gfx_kernels* k);
        bool (*ran)();
    };
    const Regression cases[] = {
        {"the tunnel's first frame and the one after an unrecorded ring are cleared whole",
         [](const gfx_kernels* k) {
             Canvas frame = tight_canvas(120, 90, any_pixel);
             frame.view.original = 1;
             std::vector<int32_t> list(4 * TUNNEL_RINGS, 0);
             tunnel_rings r{list.data(), list.data() + TUNNEL_RINGS, list.data() + 2 * TUNNEL_RINGS,
                            list.data() + 3 * TUNNEL_RINGS};
             tunnel_trail trail;
             Tunnel_Trail_Open(&trail, &frame.view);
             for (int32_t n = 0; n < 3; n++) {
                 r.x_buffer[0] = 60, r.y_buffer[0] = 45, r.col_buffer[0] = -1;
                 r.dia_buffer[0] = n == 1 ? (1 << 21) + 5 : 300;
                 Tunnel_Draw_Frame_FAST(k, &frame.view, &trail, &r);
             }
             Tunnel_Trail_Close(&trail);
         },
         [] { return calls.fill == 2; }},
        {"the fade frame fades, sets the alpha and stretches",
         [](const gfx_kernels* k) {
             Canvas picture = random_canvas(40, 30, any_pixel);
             Canvas tmp = tight_canvas(40, 30, any_pixel);
             Canvas frame = random_canvas(100, 70, any_pixel);
             Fade_Frame_FAST(k, &picture.view, &tmp.view, &frame.view, 128);
             Fade_Frame_FAST(k, &picture.view, &tmp.view, &frame.view, 255);
         },
         [] {
             return calls.fade > 0 && calls.set_alpha > 0 && calls.plan == 2 && calls.stretch > 0;
         }},
        {"the keyed scaled copy stretches its rows",
         [](const gfx_kernels* k) {
             Canvas src = random_canvas(32, 32, pixel_with_mixed_alpha);
             Canvas dst = random_canvas(48, 48, any_pixel);
             gfx_bitmap_copy_scaling_with_key_FAST(k, &src.view, &dst.view);
         },
         [] { return calls.plan == 1 && calls.keyed > 0; }},
        {"the clear and the alpha rewrite",
         [](const gfx_kernels* k) {
             Canvas c = random_canvas(17, 5, any_pixel);
             gfx_clear_buffer_FAST(k, &c.view, 7);
             gfx_set_alpha_FAST(k, &c.view, 9);
         },
         [] { return calls.fill > 0 && calls.set_alpha > 0; }},
    };
    for (const Regression& c : cases) {
        calls = spy_calls{};
        c.run(&spy);
        EXPECT_TRUE(c.ran()) << c.what;
    }
}

}  // namespace
