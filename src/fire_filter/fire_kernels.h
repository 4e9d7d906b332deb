// The fire's kernels: the parts of the fast step and draw that depend on the instruction set,
// one source file each (fire_kernels_c.cpp, fire_kernels_sse2.cpp, fire_kernels_avx2.cpp,
// fire_kernels_neon.cpp). Each file keeps its kernels to itself and exports one filled set,
// as the library's kernel files do (gfx_kernels.h); the table (fire_dispatch.cpp) is the only
// place that chooses among them.
#pragma once

#include <cstdint>

#include "gfx_kernels.h"
#include "gfx_simd_arch.h"

// One new cell of the step from its five weighted old neighbours:
//   min(255, (128 * c1 + 128 * c3 + 256 * c4 + 1294 * c5 + 256 * c6) / 2048)
// the division truncating toward zero; there is no lower clamp. (Static, like every helper
// defined in these headers: a file built with -mavx2 keeps its own copy.)
static inline int32_t fire_cell_value(int32_t c1, int32_t c3, int32_t c4, int32_t c5, int32_t c6) {
    const int32_t col = (128 * c1 + 128 * c3 + 256 * c4 + 1294 * c5 + 256 * c6) / 2048;
    return col >= 255 ? 255 : col;
}

// Entry i of the fire's own colour table (Fire_Effect_Generate_ColTable), under the alpha byte
// `top` (already in place, 0xAA000000).
int32_t fire_ramp_color(uint32_t i, uint32_t top);
// Whether a colour table holds exactly the fire's own colours, under the alpha byte of its
// entry 0: the kernels may then work the colours out instead of looking them up.
bool fire_table_is_ramp(const int32_t* table);

// What look_at_row found in a row (below).
inline constexpr uint32_t FIRE_ROW_BYTES = 1;
inline constexpr uint32_t FIRE_ROW_COLD = 2;

// One set of kernels; every entry gives exactly the words of the plain code.
struct fire_kernels {
    // The library's kernels of the same instruction set, which the draw stretches with.
    const gfx_kernels* gfx;
    // The cells of one row of the step from column 2 on, as many as the set does in whole
    // groups, while its loads reach no further than column x_end + 2 (x_end >= 2). The
    // caller does columns 0 and 1 and has not yet stored column 1, and row y + 1 (`below`)
    // is still old. The cells' old left-hand neighbours are loaded before the cells are
    // stored over them. Returns the first column not done; *old_left receives the old
    // value of the column left of it, which has been overwritten.
    int32_t (*step_row)(int32_t* row, const int32_t* below, int32_t x_end, int32_t* old_left);
    // For rows of bytes, where the set has a kernel for them (both null otherwise).
    // look_at_row tells of the n words of a row (n <= GFX_MOST_ROW_WORDS) whether they are
    // all 0 .. 255 (FIRE_ROW_BYTES), as the fire's cells are, and then whether they are all
    // 255 (FIRE_ROW_COLD as well); a set whose byte kernel reads rows as 16-bit cells also
    // stores them so in `packed` (what it stores for a row that is not of bytes is of no use).
    // step_row_bytes is step_row for a row and the row below that are both of bytes, with
    // what look_at_row stored for each of them.
    uint32_t (*look_at_row)(const int32_t* words, int32_t n, uint16_t* packed);
    int32_t (*step_row_bytes)(int32_t* row, const int32_t* below, const uint16_t* row16,
                              const uint16_t* below16, int32_t x_end, int32_t* old_left);
    // colours[x] = table[in[x] & 0xFF] for x = 0 .. n - 1.
    void (*color_row)(const int32_t* in, int32_t n, const int32_t* table, int32_t* colors);
    // The same for a table that fire_table_is_ramp accepts, its colours worked out.
    void (*ramp_color_row)(const int32_t* in, int32_t n, const int32_t* table, int32_t* colors);
    // For such a table: `rows` display rows, `stride` words apart from `out` on, that all
    // show the fire row `cells`, stretched as `plan` says (its groups enlarge: plan->groups >
    // 0). Null in a set without it: the draw then colours, stretches and copies the rows.
    void (*ramp_rows)(const gfx_stretch_plan* plan, const int32_t* cells, const int32_t* table,
                      int32_t* out, intptr_t stride, int32_t rows);
};

// The sets, each from its own file and asked for only where the processor runs its
// instruction set: the plain one, every cell one by one; SSE2, four cells at a time; AVX2,
// eight cells at a time, then four, sixteen in 16-bit lanes for rows of bytes, thirty-two
// colours at a time; NEON, sixteen cells at a time, then four, eight in byte lanes for rows of
// bytes, and the display rows sixteen words at a time.
const fire_kernels* fire_kernel_set_C();
#if defined(FBDEMO_X86)
const fire_kernels* fire_kernel_set_SSE2();
const fire_kernels* fire_kernel_set_AVX2();
#elif defined(FBDEMO_NEON)
const fire_kernels* fire_kernel_set_NEON();
#endif

// The plain kernels that the other sets' kernels finish their rows with.
uint32_t fire_look_at_row_C(const int32_t* words, int32_t n, uint16_t* packed);
void fire_ramp_color_row_C(const int32_t* in, int32_t n, const int32_t* table, int32_t* colors);
