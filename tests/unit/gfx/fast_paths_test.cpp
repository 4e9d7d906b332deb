// The graphics library's fast variants and kernels against their plain references on random
// inputs: random sizes, odd widths, views that start at odd offsets of a wider parent, every
// alpha. Each case runs the reference and the fast code over every kernel set that this build
// has and this processor runs (the plain set, SSE2 and AVX2, or NEON) on copies of the same
// pixels, and compares every word of the parent buffer, so a word written outside the
// rectangle shows too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "gfx_panel.h"
#include "random_canvas.h"
#include "spy_kernels.h"
#include "test_bitmaps.h"

namespace {

using fbtest::any_pixel;
using fbtest::Canvas;
using fbtest::pixel_with_mixed_alpha;
using fbtest::random_canvas;
using fbtest::spy_count;
using fbtest::uniform;
using fbtest::word;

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
            const int32_t plain_count = gfx_kernel_set_C()->plot_points(
                px.data(), py.data(), n, s, cx, cy, plain.data(), w, h, -5, plain_at.data());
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
            ASSERT_EQ(gfx_kernel_set_C()->plot_points(px.data(), py.data(), n, s, cx, cy,
                                                      plain.data(), w, h, -5, plain_at.data()),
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

// Fast code used to reach vector code of its own choosing: a direct call ran SSE2 or NEON even
// with vector code off. Each row: fast code given the spy set, and the spy's calls that prove
// it ran the set's kernels.
TEST(Regressions, FastCodeRunsTheKernelsItIsGiven) {
    const fbtest::spy_case cases[] = {
        {"the keyed scaled copy stretches its rows",
         [](const gfx_kernels* k) {
             Canvas src = random_canvas(32, 32, pixel_with_mixed_alpha);
             Canvas dst = random_canvas(48, 48, any_pixel);
             gfx_bitmap_copy_scaling_with_key_FAST(k, &src.view, &dst.view);
         },
         [] { return spy_count.plan == 1 && spy_count.keyed > 0; }},
        {"the clear and the alpha rewrite",
         [](const gfx_kernels* k) {
             Canvas c = random_canvas(17, 5, any_pixel);
             gfx_clear_buffer_FAST(k, &c.view, 7);
             gfx_set_alpha_FAST(k, &c.view, 9);
         },
         [] { return spy_count.fill > 0 && spy_count.set_alpha > 0; }},
    };
    fbtest::expect_spy_cases(cases);
}

}  // namespace
