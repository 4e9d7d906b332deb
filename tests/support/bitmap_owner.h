// Bitmaps owned by the tests: released with gfx_free_bitmap when they go out of scope.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx_lib.h"

namespace fbtest {

struct BitmapDeleter {
    void operator()(bitmap* b) const { gfx_free_bitmap(b); }
};
using BitmapPtr = std::unique_ptr<bitmap, BitmapDeleter>;

// A new owning bitmap with every pixel set to value.
inline BitmapPtr filled_bitmap(int32_t w, int32_t h, int32_t value) {
    BitmapPtr b(gfx_create_buffer(w, h));
    gfx_clear_buffer(b.get(), value);
    return b;
}

inline int32_t pixel(const bitmap* b, int32_t x, int32_t y) {
    return b->pBitmap[y * b->buffer_width + x];
}

}  // namespace fbtest
