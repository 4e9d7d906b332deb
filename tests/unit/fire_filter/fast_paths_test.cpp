// The fire's fast variants against their plain references on random grids: the step over
// random cells and rows that stay cold, and the scaled draw. Each case runs over every kernel
// set that this build has and this processor runs, on copies of the same cells, and compares
// every word of the parent buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fire_filter.h"
#include "fire_filter_variants.h"
#include "gfx_cpu.h"
#include "gfx_lib.h"
#include "random_canvas.h"
#include "test_bitmaps.h"

namespace {

using fbtest::any_pixel;
using fbtest::Canvas;
using fbtest::random_canvas;
using fbtest::tight_canvas;
using fbtest::uniform;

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

}  // namespace
