// Bitmaps for the unit tests: owning handles and the set of pixels that are not 0.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "gfx_lib.h"

namespace fbtest {

struct BitmapDeleter {
    void operator()(bitmap* b) const { gfx_free_bitmap(b); }
};
using BitmapPtr = std::unique_ptr<bitmap, BitmapDeleter>;

inline BitmapPtr make_bitmap(int32_t w, int32_t h) {
    BitmapPtr b(gfx_create_buffer(w, h));
    if (b == nullptr) {
        throw std::bad_alloc();
    }
    return b;
}

using Pixel = std::pair<int32_t, int32_t>;  // (x, y)
using PixelSet = std::set<Pixel>;

// The pixels of b whose word is not 0.
inline PixelSet set_pixels(const bitmap* b) {
    PixelSet s;
    for (int32_t y = 0; y < b->height; y++) {
        for (int32_t x = 0; x < b->width; x++) {
            if (b->pBitmap[y * b->buffer_width + x] != 0) {
                s.insert({x, y});
            }
        }
    }
    return s;
}

// The words of row y, width of them.
inline std::vector<int32_t> row_words(const bitmap* b, int32_t y) {
    const int32_t* p = b->pBitmap + y * b->buffer_width;
    return {p, p + b->width};
}

}  // namespace fbtest
