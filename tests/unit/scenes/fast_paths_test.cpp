// The scenes' fast code against the plain scenes: the tunnel's ring and its frames, the fade's
// frames. Each case runs over every kernel set that this build has and this processor runs,
// on copies of the same pixels, and compares every word of the parent buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "demo.h"
#include "demo_fade.h"
#include "demo_tunnel.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "random_canvas.h"
#include "spy_kernels.h"
#include "test_bitmaps.h"

namespace {

using fbtest::any_pixel;
using fbtest::Canvas;
using fbtest::random_canvas;
using fbtest::spy_count;
using fbtest::tight_canvas;
using fbtest::uniform;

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

// Fast scene code used to reach vector code of its own choosing: the tunnel's fast frame
// cleared and plotted its unrecorded rings through the operations that choose again. Each row:
// fast code given the spy set, and the spy's calls that prove it ran the set's kernels.
TEST(Regressions, FastScenesRunTheKernelsTheyAreGiven) {
    Init_SinTable();
    const fbtest::spy_case cases[] = {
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
         [] { return spy_count.fill == 2; }},
        {"the fade frame fades, sets the alpha and stretches",
         [](const gfx_kernels* k) {
             Canvas picture = random_canvas(40, 30, any_pixel);
             Canvas tmp = tight_canvas(40, 30, any_pixel);
             Canvas frame = random_canvas(100, 70, any_pixel);
             Fade_Frame_FAST(k, &picture.view, &tmp.view, &frame.view, 128);
             Fade_Frame_FAST(k, &picture.view, &tmp.view, &frame.view, 255);
         },
         [] {
             return spy_count.fade > 0 && spy_count.set_alpha > 0 && spy_count.plan == 2 &&
                    spy_count.stretch > 0;
         }},
    };
    fbtest::expect_spy_cases(cases);
}

}  // namespace
