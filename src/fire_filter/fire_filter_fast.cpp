// The fast fire: the same step and the same draw as fire_filter.cpp, word for word, in plain
// C++ over one kernel set (fire_kernels.h).
//
// The step leaves the middle of each row to the set's step_row, which does as many cells at
// once as its instruction set allows. A new cell depends only on old cells, so this is plain
// data parallelism; what makes it in place is the order of the loads: the old left-hand
// neighbours of the next cells are loaded before the current ones are stored over them.
// Columns 0 and 1 (where the window's 255 stands in for the cells left of the row and for
// column 0) and the last few columns (where the right-hand words lie past the row) are done
// here one by one, exactly as the plain step does them. Rows of bytes, as the fire's are, may
// take a cheaper kernel, and a row that is all 255 above a row that is all 255 (the sky above
// a dying fire) stays as it is.
//
// The draw colours each fire row that is shown once (one table look-up per fire cell), then
// stretches that colour row over the display row; display rows that show the same fire row
// are copies of it. With the fire's own colour table the colours are worked out instead, and
// a set that can draws the display rows of one fire row straight from the cells. The display
// is drawn from the bottom row up, so that the rows at its top, which the present reads
// first, are the ones still in cache.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fire_filter_variants.h"

int32_t Fire_Effect_Math_FAST(const fire_kernels* k, bitmap* FireBuff, int32_t GenerateNewLine) {
    const int32_t W = FireBuff->width;
    const int32_t H = FireBuff->height;
    const intptr_t S = FireBuff->buffer_width;
    int32_t* const cells = FireBuff->pBitmap;
    if (H <= 0) {
        return 1;
    }
    if (W < 16) {
        return Fire_Effect_Math_C(FireBuff, GenerateNewLine);
    }
    // Rows of bytes take the set's byte kernel, where it has one: each row is looked at once,
    // as the row below, before any of its cells change. Where a row and the row below are all
    // 255, every cell from column 2 up to the last few is 255 again: they are left as they are.
    const bool bytes = k->step_row_bytes != nullptr && W <= GFX_MOST_ROW_WORDS;
    uint16_t packed[2][GFX_MOST_ROW_WORDS];
    uint32_t row_kind = bytes ? k->look_at_row(cells, W, packed[0]) : 0;
    for (int32_t y = 0; y + 1 < H; y++) {
        int32_t* row = cells + y * S;
        const int32_t* below = row + S;
        const uint16_t* row16 = packed[y % 2];
        uint16_t* below16 = packed[(y + 1) % 2];
        const uint32_t below_kind = bytes ? k->look_at_row(below, W, below16) : 0;
        const uint32_t kind = row_kind & below_kind;
        row_kind = below_kind;
        // Columns 0 and 1: the cells left of the row and column 0 count as 255.
        const int32_t first = fire_cell_value(255, row[1], 255, 255, below[1]);
        const int32_t second = fire_cell_value(255, row[2], 255, below[1], below[2]);
        // The row kernels load the old row[1] first thing and never store it, so column 1
        // is stored after them; column 0 is not among their loads.
        row[0] = first;
        int32_t c1 = 255;
        int32_t x = W - 3;
        if ((kind & FIRE_ROW_COLD) == 0) {
            x = (kind & FIRE_ROW_BYTES) != 0
                    ? k->step_row_bytes(row, below, row16, below16, W - 3, &c1)
                    : k->step_row(row, below, W - 3, &c1);
        }
        row[1] = second;
        // The plain window from column x on, with the old left-hand cells.
        int32_t c2 = row[x];
        int32_t c4 = below[x - 1];
        int32_t c5 = below[x];
        const int32_t loaded = (y + 2 == H) ? W - 1 : W;
        for (; x < W; x++) {
            const int32_t c3 = row[x + 1];
            const int32_t c6 = x < loaded ? below[x + 1] : 255;
            row[x] = fire_cell_value(c1, c3, c4, c5, c6);
            c1 = c2;
            c2 = c3;
            c4 = c5;
            c5 = c6;
        }
    }
    int32_t* fuel = cells + (H - 1) * S;
    for (int32_t x = 0; x < W; x++) {
        fuel[x] = GenerateNewLine != 0 ? (std::rand() & 0xFF) : 255;
    }
    return 1;
}

int32_t Fire_Effect_Draw_FAST(const fire_kernels* k, bitmap* Display, bitmap* FireBuff,
                              int32_t* ColorBuff) {
    const int32_t DW = Display->width;
    const int32_t DH = Display->height;
    const intptr_t DS = Display->buffer_width;
    int32_t* const pixels = Display->pBitmap;
    const int32_t FW = FireBuff->width;
    const int32_t FH = FireBuff->height;
    const intptr_t FS = FireBuff->buffer_width;
    if (DW <= 0 || DH <= 0 || FW <= 0 || FH <= 0) {
        return 1;
    }
    if (FW > GFX_MOST_ROW_WORDS || FW > GFX_MAX_SCALED_SOURCE || FH > GFX_MAX_SCALED_SOURCE) {
        return Fire_Effect_Draw_C(Display, FireBuff, ColorBuff);
    }
    const int32_t dx = (FW * 1024) / DW;
    const int32_t dy = (FH * 1024) / DH;
    // Only the fire columns that the display samples are coloured: 0 .. (DW - 1) * dx / 1024.
    const auto shown = static_cast<int32_t>(
        ((static_cast<uint64_t>(DW - 1) * static_cast<uint32_t>(dx)) >> 10) + 1);
    int32_t colors[GFX_MOST_ROW_WORDS];
    gfx_stretch_plan plan;
    k->gfx->stretch_plan_init(&plan, shown, DW, dx, pixels);
    const bool ramp = fire_table_is_ramp(ColorBuff);
    // Bottom row first: the present that follows reads the frame from the top, and finds the
    // rows written last still in the nearest cache. y * dy < DH * dy <= FH * 1024 < 2^31.
    const auto fire_row_of = [dy](int32_t y) {
        return static_cast<int32_t>((static_cast<uint32_t>(y) * static_cast<uint32_t>(dy)) >> 10);
    };
    if (ramp && k->ramp_rows != nullptr && plan.groups > 0) {
        // Each run of display rows that show one fire row is drawn in one call.
        for (int32_t y = DH - 1; y >= 0;) {
            const int32_t fire_row = fire_row_of(y);
            int32_t first = y;
            while (first > 0 && fire_row_of(first - 1) == fire_row) {
                first--;
            }
            k->ramp_rows(&plan, FireBuff->pBitmap + fire_row * FS, ColorBuff, pixels + first * DS,
                         DS, y - first + 1);
            y = first - 1;
        }
        return 1;
    }
    const auto color_row = ramp ? k->ramp_color_row : k->color_row;
    const auto stretch_row = k->gfx->stretch_row;
    int32_t drawn_fire_row = -1;
    for (int32_t y = DH - 1; y >= 0; y--) {
        int32_t* out = pixels + y * DS;
        const int32_t fire_row = fire_row_of(y);
        if (fire_row == drawn_fire_row) {
            std::memcpy(out, out + DS, static_cast<size_t>(DW) * sizeof(int32_t));
            continue;
        }
        const int32_t* in = FireBuff->pBitmap + fire_row * FS;
        if (dx == 1024) {
            color_row(in, DW, ColorBuff, out);  // one cell per word: the stretch is a copy
        } else {
            color_row(in, shown, ColorBuff, colors);
            stretch_row(&plan, colors, out);
        }
        drawn_fire_row = fire_row;
    }
    return 1;
}
