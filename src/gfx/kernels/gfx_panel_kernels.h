// The presenter's kernel: a row of finished 32-bit frame words (0xAARRGGBB) converted into
// the pixels of a panel whose layout is not the frames' own, one file per instruction set
// (gfx_kernels_c.cpp, _sse2, _avx2, _neon), in the sets of the other kernels.
//
// The rounding rule, the one rule wherever a channel has fewer than 8 bits: a channel value
// v (0 .. 255) becomes the nearest value of a channel of L bits,
//     (v * (2^L - 1) + 127) / 255        (integer division)
// so 0 stays 0, 255 becomes 2^L - 1, and at 8 bits every value stays as it is. No value
// lies halfway between two, so "nearest" needs no tie rule. The frame's alpha byte goes the
// same way into the panel's transparency bits, where the layout has them; every bit that no
// channel covers is 0.
#pragma once

#include <cstdint>

#include "gfx_simd_arch.h"

// The layouts that vector kernels are written for; every other layout that the presenter
// accepts takes the plain kernel (gfx_panel_kind::other).
enum class gfx_panel_kind : int32_t {
    other,
    rgb565,    // 16 bits: red at 11 (5 bits), green at 5 (6), blue at 0 (5)
    bgr565,    // 16 bits: blue at 11, green at 5, red at 0
    rgb888,    // 24 bits: red at 16, green at 8, blue at 0 (bytes blue, green, red)
    bgr888,    // 24 bits: blue at 16, green at 8, red at 0 (bytes red, green, blue)
    bytes8888  // 32 bits: each channel a whole byte; the alpha byte or 0 in the fourth
};

// One pixel of the panel: its bytes, little-endian as the processor stores them, and where
// each channel lies: red, green, blue and transparency, a bit offset and a length of at most
// 8 bits each (length 0: the panel has no such channel; only transparency may lack).
struct gfx_panel_format {
    int32_t bytes = 4;  // 2, 3 or 4
    uint32_t offset[4] = {16, 8, 0, 24};
    uint32_t length[4] = {8, 8, 8, 0};
    gfx_panel_kind kind = gfx_panel_kind::other;
};

// The rule above for one channel value.
static inline uint32_t gfx_panel_channel(uint32_t v, uint32_t length) {
    return (v * ((1u << length) - 1u) + 127u) / 255u;
}

// Converts n frame words at src into n panel pixels at dst (n * f->bytes bytes): the plain
// kernel, the reference. A set's vector kernel (its panel_row) writes exactly the bytes of this
// one for every format; for a kind it has no code for it calls this one.
void gfx_panel_row_C(const gfx_panel_format* f, const int32_t* src, int32_t n, uint8_t* dst);
