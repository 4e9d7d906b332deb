// The fire's plain kernels and their set: the reference that every instruction set's kernels
// equal.
#include <cstdint>

#include "fire_kernels.h"

static int32_t fire_step_row_C(int32_t* row, const int32_t* below, int32_t x_end,
                               int32_t* old_left) {
    int32_t c1 = row[1];  // still old: the caller stores column 1 afterwards
    int32_t x = 2;
    for (; x < x_end; x++) {
        const int32_t old = row[x];
        row[x] = fire_cell_value(c1, row[x + 1], below[x - 1], below[x], below[x + 1]);
        c1 = old;
    }
    *old_left = c1;
    return x;
}

// Four look-ups at a time in plain code: g++'s vectorised form of this loop, scalar loads
// packed into vector stores, is slower.
#if defined(__GNUC__) && !defined(__clang__)
#define FBDEMO_SCALAR_LOOP __attribute__((optimize("no-tree-vectorize")))
#else
#define FBDEMO_SCALAR_LOOP
#endif
FBDEMO_SCALAR_LOOP static void fire_color_row_C(const int32_t* in, int32_t n, const int32_t* table,
                                                int32_t* colors) {
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const int32_t a = table[in[x] & 0xFF];
        const int32_t b = table[in[x + 1] & 0xFF];
        const int32_t c = table[in[x + 2] & 0xFF];
        const int32_t d = table[in[x + 3] & 0xFF];
        colors[x] = a;
        colors[x + 1] = b;
        colors[x + 2] = c;
        colors[x + 3] = d;
    }
    for (; x < n; x++) {
        colors[x] = table[in[x] & 0xFF];
    }
}

// The ramp's colours one by one (the table holds the same words: the reference looks them
// up, this works them out, and the tests hold the two equal).
void fire_ramp_color_row_C(const int32_t* in, int32_t n, const int32_t* table, int32_t* colors) {
    const uint32_t top = static_cast<uint32_t>(table[0]) & 0xFF000000u;
    for (int32_t x = 0; x < n; x++) {
        colors[x] = fire_ramp_color(static_cast<uint32_t>(in[x]) & 0xFF, top);
    }
}

// The 16-bit cells are the words themselves for a row of bytes.
uint32_t fire_look_at_row_C(const int32_t* words, int32_t n, uint16_t* packed) {
    uint32_t any = 0, all = 255;
    for (int32_t x = 0; x < n; x++) {
        const auto w = static_cast<uint32_t>(words[x]);
        any |= w;
        all &= w;
        packed[x] = static_cast<uint16_t>(w);
    }
    if (any > 255) {
        return 0;
    }
    return all == 255 ? FIRE_ROW_BYTES | FIRE_ROW_COLD : FIRE_ROW_BYTES;
}

// The plain set; it has no kernels for rows of bytes, nor for whole display rows (their slots
// stay null).
const fire_kernels* fire_kernel_set_C() {
    static const fire_kernels set =
        gfx_set_over(fire_kernels{}, &fire_kernels::gfx, gfx_kernel_set_C(),
                     &fire_kernels::step_row, fire_step_row_C, &fire_kernels::color_row,
                     fire_color_row_C, &fire_kernels::ramp_color_row, fire_ramp_color_row_C);
    return &set;
}
