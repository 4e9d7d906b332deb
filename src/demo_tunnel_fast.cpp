// The fast ring: the same 200 points as the plain ring, plotted in the same order, with the
// table indices of the angles worked out at compile time, 32-bit products where they cannot
// overflow, and the clipping and the store done in place.
#include <array>
#include <cstdint>

#include "demo.h"
#include "gfx_fast_variants.h"

namespace {

constexpr int32_t points = 200;
constexpr int32_t angle_step = 0x100000 / points;

struct ring_indices {
    std::array<uint16_t, points> sin_at{};  // table index of the point's angle
    std::array<uint16_t, points> cos_at{};  // table index of the angle three quarters ahead
};

constexpr ring_indices make_ring_indices() {
    ring_indices r;
    int32_t angle = 0;
    for (int32_t i = 0; i < points; i++) {
        angle += angle_step;
        r.sin_at[i] = static_cast<uint16_t>(angle / 1024);
        r.cos_at[i] = static_cast<uint16_t>(((angle + 0xC0000) & 0xFFFFF) / 1024);
    }
    return r;
}

constexpr ring_indices indices = make_ring_indices();

}  // namespace

void Effect_Ring_FAST(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                      int32_t colorwithalpha) {
    // |dia| < 2^20 keeps dia * sin (|sin| <= 1023) inside 32 bits, and centres inside
    // +-2^30 keep every point inside 32 bits; anything else takes the plain ring.
    constexpr int32_t big = 1 << 30;
    if (dia <= -(1 << 20) || dia >= (1 << 20) || cx <= -big || cx >= big || cy <= -big ||
        cy >= big) {
        Effect_Ring_C(Frame_bitmap, cx, cy, dia, colorwithalpha);
        return;
    }
    const int32_t w = Frame_bitmap->width;
    const int32_t h = Frame_bitmap->height;
    if (w <= 0 || h <= 0) {
        return;  // no point lies inside
    }
    const intptr_t stride = Frame_bitmap->buffer_width;
    int32_t* const pixels = Frame_bitmap->pBitmap;
    for (int32_t i = 0; i < points; i++) {
        const int32_t x = cx + (dia * sin_table[indices.cos_at[i]]) / 4096;
        const int32_t y = cy - (dia * sin_table[indices.sin_at[i]]) / 4096;
        if (static_cast<uint32_t>(x) < static_cast<uint32_t>(w) &&
            static_cast<uint32_t>(y) < static_cast<uint32_t>(h)) {
            pixels[y * stride + x] = colorwithalpha;
        }
    }
}
