// Owned bitmaps filled with one word, and single pixels read back, for the unit tests.
#pragma once

#include <cstdint>

#include "gfx_lib.h"
#include "test_bitmaps.h"

namespace fbtest {

// A new owning bitmap with every pixel set to value.
inline BitmapPtr filled_bitmap(int32_t w, int32_t h, int32_t value) {
    BitmapPtr b = make_bitmap(w, h);
    gfx_clear_buffer(b.get(), value);
    return b;
}

inline int32_t pixel(const bitmap* b, int32_t x, int32_t y) {
    return b->pBitmap[y * b->buffer_width + x];
}

}  // namespace fbtest
