// The bitmaps of the unit tests, one family: owning handles, bitmaps filled with one word,
// views into wider parents for comparing two variants word for word, and what to read back
// (single pixels, rows, the set of pixels that are not 0).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <span>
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

// A new owning bitmap with every pixel set to value.
inline BitmapPtr filled_bitmap(int32_t w, int32_t h, int32_t value) {
    BitmapPtr b = make_bitmap(w, h);
    gfx_clear_buffer(b.get(), value);
    return b;
}

inline int32_t pixel(const bitmap* b, int32_t x, int32_t y) {
    return b->pBitmap[y * b->buffer_width + x];
}

// A view of w x h pixels at (ox, oy) of an owning parent of stride x rows pixels, for running
// two variants of an operation on equal copies and comparing every word of the parents, so
// that a word written outside the view shows too. A copy copies the parent's words. The view
// is a record of its own (`original` 0); the parent has at least one pixel, so that views
// without rows or columns have one too.
class Canvas {
  public:
    Canvas(int32_t stride, int32_t rows, int32_t ox, int32_t oy, int32_t w, int32_t h)
        : parent_(make_bitmap(std::max(stride, 1), std::max(rows, 1))) {
        view.pBitmap = parent_->pBitmap + oy * stride + ox;
        view.width = w;
        view.height = h;
        view.buffer_width = stride;
        view.color_key = 0x00FFFFFF;
        view.color_key_in_use = 0;
        view.original = 0;
    }
    Canvas(const Canvas& o)
        : parent_(make_bitmap(o.parent_->width, o.parent_->height)), view(o.view) {
        std::memcpy(parent_->pBitmap, o.parent_->pBitmap, o.all().size_bytes());
        view.pBitmap = parent_->pBitmap + (o.view.pBitmap - o.parent_->pBitmap);
    }
    Canvas& operator=(const Canvas&) = delete;

    // Every word of the parent.
    std::span<int32_t> all() const {
        return {parent_->pBitmap,
                static_cast<size_t>(parent_->width) * static_cast<size_t>(parent_->height)};
    }
    std::vector<int32_t> words() const {
        const std::span<int32_t> w = all();
        return {w.begin(), w.end()};
    }

  private:
    BitmapPtr parent_;

  public:
    bitmap view{};
};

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
