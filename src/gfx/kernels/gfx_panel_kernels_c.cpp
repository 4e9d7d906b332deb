// The plain presenter kernel: the reference that every instruction set's kernel equals.
#include <cstdint>

#include "gfx_panel_kernels.h"

void gfx_panel_row_C(const gfx_panel_format* format, const int32_t* src, int32_t n, uint8_t* dst) {
    // A copy of the format: the byte stores below could otherwise alias it, and the compiler
    // would read it again for every pixel.
    const gfx_panel_format fmt = *format;
    const gfx_panel_format* const f = &fmt;
    const int32_t bytes = f->bytes;
    for (int32_t i = 0; i < n; i++) {
        const auto w = static_cast<uint32_t>(src[i]);
        const uint32_t channel[4] = {(w >> 16) & 0xFFu, (w >> 8) & 0xFFu, w & 0xFFu, w >> 24};
        uint32_t v = 0;
        for (int c = 0; c < 4; c++) {
            if (f->length[c] != 0) {
                v |= gfx_panel_channel(channel[c], f->length[c]) << f->offset[c];
            }
        }
        for (int32_t b = 0; b < bytes; b++) {
            *dst++ = static_cast<uint8_t>(v >> (8 * b));
        }
    }
}
