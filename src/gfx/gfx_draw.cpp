// Pixels, spans, lines and the two row fills. Lines step x in 10-bit fixed point:
// x_steps = dx * 1024 / dy, and row k of a line lies at offset k * x_steps / 1024, every
// division truncating toward zero (an offset of -3.75 is -3, not -4).
#include <algorithm>
#include <cstdint>

#include "gfx_lib.h"
#include "gfx_row.h"

namespace {
// The span [xa, xb] (either order) of row y, cut to the bitmap.
void clipped_span(bitmap* b, int64_t xa, int64_t xb, int64_t y, int32_t color) {
    if (y < 0 || y >= b->height) {
        return;
    }
    if (xb < xa) {
        std::swap(xa, xb);
    }
    xa = std::max<int64_t>(xa, 0);
    xb = std::min<int64_t>(xb, b->width - 1);
    if (xa > xb) {
        return;
    }
    gfx_draw_xline(gfx_row_of(b, static_cast<int32_t>(y)), static_cast<int32_t>(xa),
                   static_cast<int32_t>(xb), color);
}

struct line_walk {
    int64_t start_x, start_y, delta_y, x_steps;
    // Offset of row k from start_x.
    int64_t offset(int64_t k) const { return (k * x_steps) / 1024; }
};

// The end with the smaller y starts the line; the lower end's row is never drawn.
line_walk walk_of(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int64_t delta_x = static_cast<int64_t>(x2) - x1;
    const int64_t delta_y = static_cast<int64_t>(y2) - y1;
    return {x1, y1, delta_y, (delta_x * 1024) / delta_y};
}

// Both lines: nothing on an empty bitmap, a horizontal line as one span, otherwise
// row(w, k) for each row k of the walk that falls inside the bitmap.
template <typename Row>
void walk_line(bitmap* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color, Row row) {
    if (b->width <= 0 || b->height <= 0) {
        return;
    }
    if (y1 == y2) {
        clipped_span(b, x1, x2, y1, color);
        return;
    }
    const line_walk w = walk_of(x1, y1, x2, y2);
    const int64_t first = std::max<int64_t>(0, -w.start_y);
    const int64_t last =
        std::min<int64_t>(w.delta_y - 1, static_cast<int64_t>(b->height) - 1 - w.start_y);
    for (int64_t k = first; k <= last; k++) {
        row(w, k);
    }
}
}  // namespace

void gfx_put_pixel(bitmap* dst, int32_t x, int32_t y, int32_t colorwithaplha) {
    if (x >= dst->width || x < 0 || y < 0 || y >= dst->height) {
        return;
    }
    gfx_row_of(dst, y)[x] = colorwithaplha;
}

void gfx_draw_xline(int32_t* buffer, int32_t x1, int32_t x2, int32_t colorwithalpha) {
    if (x2 < x1) {
        std::swap(x1, x2);
    }
    for (int32_t x = x1; x <= x2; x++) {
        buffer[x] = colorwithalpha;
    }
}

// A connected line of spans: row k runs from the previous row's offset to its own, so
// consecutive spans share their joining column. Only pixels inside the bitmap are written,
// and they are exactly those of the same line on an unbounded bitmap.
void gfx_draw_line(bitmap* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t colorwithalpha) {
    walk_line(buffer, x1, y1, x2, y2, colorwithalpha, [&](const line_walk& w, int64_t k) {
        const int64_t prev = k == 0 ? 0 : w.offset(k - 1);
        clipped_span(buffer, w.start_x + prev, w.start_x + w.offset(k), w.start_y + k,
                     colorwithalpha);
    });
}

// One dot per row, from the upper end down to the row above the lower end.
void gfx_draw_line_dots(bitmap* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t colorwithalpha) {
    walk_line(buffer, x1, y1, x2, y2, colorwithalpha, [&](const line_walk& w, int64_t k) {
        const int64_t x = w.start_x + w.offset(k);
        if (x >= 0 && x < buffer->width) {
            gfx_put_pixel(buffer, static_cast<int32_t>(x), static_cast<int32_t>(w.start_y + k),
                          colorwithalpha);
        }
    });
}

// Each 0 pixel takes the last non-zero pixel to its left in its row.
void gfx_fill_black_areas(bitmap* dst) {
    if (dst->width <= 0) {
        return;
    }
    for (int32_t y = 0; y < dst->height; y++) {
        int32_t* p = gfx_row_of(dst, y);
        int32_t color = 0;
        for (int32_t x = 0; x < dst->width; x++, p++) {
            if (*p != 0) {
                color = *p;
            }
            *p = color;
        }
    }
}

// A non-zero pixel equal to the running colour closes the area (and is cleared); any other
// non-zero pixel opens an area of its own colour. Whole 32-bit words are compared.
void gfx_fill_areas(bitmap* dst) {
    if (dst->width <= 0) {
        return;
    }
    for (int32_t y = 0; y < dst->height; y++) {
        int32_t* p = gfx_row_of(dst, y);
        int32_t color = 0;
        for (int32_t x = 0; x < dst->width; x++, p++) {
            const int32_t color_tmp = *p;
            if (color_tmp != 0) {
                color = (color_tmp == color) ? 0 : color_tmp;
            }
            *p = color;
        }
    }
}
