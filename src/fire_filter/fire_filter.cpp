// The fire: heat enters at the fuel row at the bottom, every other row is recomputed mostly
// from the row below it, so the flames rise and cool. Cells run from 0 (hottest, white) to
// 255 (cold, black).
#include "fire_filter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fire_filter_variants.h"

// White fades to yellow (blue falls), yellow to red (green falls), red to black (red falls),
// each channel by 3 per index; the last range has 86 entries and ends at 0.
int32_t fire_ramp_color(uint32_t i, uint32_t top) {
    uint32_t r = 255, g = 255, b = 0;
    if (i < 85) {
        b = 255 - 3 * i;
    } else if (i < 170) {
        g = 510 - 3 * i;
    } else {
        r = 765 - 3 * i;
        g = 0;
    }
    return static_cast<int32_t>(top | (r << 16) | (g << 8) | b);
}

bool fire_table_is_ramp(const int32_t* table) {
    const uint32_t top = static_cast<uint32_t>(table[0]) & 0xFF000000u;
    for (uint32_t i = 0; i < 256; i++) {
        if (table[i] != fire_ramp_color(i, top)) {
            return false;
        }
    }
    return true;
}

int32_t* Fire_Effect_Generate_ColTable(int32_t alpha) {
    auto* table = static_cast<int32_t*>(std::malloc(256 * sizeof(int32_t)));
    if (table == nullptr) {
        return nullptr;
    }
    const uint32_t top = (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
    for (uint32_t i = 0; i < 256; i++) {
        table[i] = fire_ramp_color(i, top);
    }
    return table;
}

// One step, in place, from the top row down to the row above the fuel row:
//
//   cell(y, x) = min(255, (128 * c(y, x-1) + 128 * c(y, x+1)
//                          + 256 * c(y+1, x-1) + 1294 * c(y+1, x) + 256 * c(y+1, x+1)) / 2048)
//
// The cell's own old value has no weight; the weights add up to 2062, a little more than
// 2048, so the fire cools as it rises. Only values from before the step are used: a window
// of six values carries the old left-hand cells, the right-hand cell of row y is loaded
// before it is overwritten, and row y + 1 is still old while row y is computed. The window
// starts at 255 and column 0 is never loaded, so column 0 and whatever lies left of it count
// as cold: no cell of column 0 above the fuel row ends a step below 208.
//
// At the last column the right-hand cells are the words that follow the row in memory
// (column W). For the last computed row the one below-right lies past the buffer's last
// cell (whatever the stride), so it is not read: 255 stands in for it. Cells are expected in
// 0 .. 255 (any value below 2^19 in magnitude computes without overflow); results are
// clamped at 255 from above only.
int32_t Fire_Effect_Math_C(bitmap* FireBuff, int32_t GenerateNewLine) {
    const int32_t W = FireBuff->width;
    const int32_t H = FireBuff->height;
    const intptr_t S = FireBuff->buffer_width;
    if (H <= 0) {
        return 1;
    }
    for (int32_t y = 0; y + 1 < H; y++) {
        int32_t* row = FireBuff->pBitmap + y * S;
        const int32_t* below = row + S;
        int32_t c1 = 255, c2 = 255, c3 = 255, c4 = 255, c5 = 255, c6 = 255;
        auto cell = [&](int32_t x) {
            row[x] = fire_cell_value(c1, c3, c4, c5, c6);
            c1 = c2;
            c2 = c3;
            c4 = c5;
            c5 = c6;
        };
        // In the last computed row the final column's below-right word is not loaded.
        const int32_t loaded = (y + 2 == H && W > 0) ? W - 1 : W;
        for (int32_t x = 0; x < loaded; x++) {
            c3 = row[x + 1];
            c6 = below[x + 1];
            cell(x);
        }
        if (loaded < W) {
            c3 = row[W];
            c6 = 255;
            cell(W - 1);
        }
    }
    // New fuel only after every row above has been computed, so it first warms the row
    // above it in the next step. rand() is never seeded: every run burns the same.
    int32_t* fuel = FireBuff->pBitmap + (H - 1) * S;
    for (int32_t x = 0; x < W; x++) {
        fuel[x] = GenerateNewLine != 0 ? (std::rand() & 0xFF) : 255;
    }
    return 1;
}

// The fire is stretched over the whole display by nearest cell: display (x, y) shows fire
// cell (x * dx / 1024, y * dy / 1024), the positions kept as running sums in 1/1024 cell.
// Many display rows show the same fire row; such a row is copied from the one above it,
// which gives the same words. A display or a fire buffer without rows or columns is left
// as it is (there is nothing to draw or nothing to draw from).
int32_t Fire_Effect_Draw_C(bitmap* Display, bitmap* FireBuff, int32_t* ColorBuff) {
    const int32_t DW = Display->width;
    const int32_t DH = Display->height;
    const intptr_t DS = Display->buffer_width;
    const int32_t FW = FireBuff->width;
    const int32_t FH = FireBuff->height;
    const intptr_t FS = FireBuff->buffer_width;
    if (DW <= 0 || DH <= 0 || FW <= 0 || FH <= 0) {
        return 1;
    }
    const int32_t dx = (FW * 1024) / DW;
    const int32_t dy = (FH * 1024) / DH;
    // Both sums stay below FW * 1024 and FH * 1024 and are never negative.
    uint32_t sy = 0;
    int32_t drawn_fire_row = -1;
    for (int32_t y = 0; y < DH; y++, sy += static_cast<uint32_t>(dy)) {
        int32_t* out = Display->pBitmap + y * DS;
        const auto fire_row = static_cast<int32_t>(sy / 1024);
        if (fire_row == drawn_fire_row) {
            std::memcpy(out, out - DS, static_cast<size_t>(DW) * sizeof(int32_t));
            continue;
        }
        const int32_t* cells = FireBuff->pBitmap + fire_row * FS;
        uint32_t sx = 0;
        for (int32_t x = 0; x < DW; x++, sx += static_cast<uint32_t>(dx)) {
            out[x] = ColorBuff[cells[sx / 1024] & 0xFF];
        }
        drawn_fire_row = fire_row;
    }
    return 1;
}
