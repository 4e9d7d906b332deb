// The fast ring: the same 200 points as the plain ring, plotted in the same order, with the
// table indices of the angles worked out at compile time, 32-bit products where they cannot
// overflow, and the clipping and the store done in place. The fast tunnel frame plots its
// rings four points at a time with the kernels' plot_points and keeps where each point went,
// to clear just those the next frame.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "demo.h"
#include "demo_tunnel.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"

namespace {

constexpr int32_t points = TUNNEL_POINTS;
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

constexpr ring_indices RING_INDICES = make_ring_indices();

// |dia| < 2^20 keeps dia * sin (|sin| <= 1023) inside 32 bits, and centres inside +-2^30 keep
// every point inside 32 bits; anything else must take the plain ring.
bool fits_32_bits(int32_t cx, int32_t cy, int32_t dia) {
    constexpr int32_t big = 1 << 30;
    return dia > -(1 << 20) && dia < (1 << 20) && cx > -big && cx < big && cy > -big && cy < big;
}

// Plots the ring's points that lie inside the w x h rectangle (w, h > 0).
void plot_ring(int32_t* pixels, intptr_t stride, int32_t w, int32_t h, int32_t cx, int32_t cy,
               int32_t dia, int32_t colorwithalpha) {
    for (int32_t i = 0; i < points; i++) {
        const int32_t x = cx + (dia * sin_table[RING_INDICES.cos_at[i]]) / 4096;
        const int32_t y = cy - (dia * sin_table[RING_INDICES.sin_at[i]]) / 4096;
        if (static_cast<uint32_t>(x) < static_cast<uint32_t>(w) &&
            static_cast<uint32_t>(y) < static_cast<uint32_t>(h)) {
            pixels[y * stride + x] = colorwithalpha;
        }
    }
}

}  // namespace

void Effect_Ring_FAST(const gfx_kernels* /*k*/, bitmap* Frame_bitmap, int32_t cx, int32_t cy,
                      int32_t dia, int32_t colorwithalpha) {
    if (!fits_32_bits(cx, cy, dia)) {
        Effect_Ring_C(Frame_bitmap, cx, cy, dia, colorwithalpha);
        return;
    }
    const int32_t w = Frame_bitmap->width;
    const int32_t h = Frame_bitmap->height;
    if (w <= 0 || h <= 0) {
        return;  // no point lies inside
    }
    plot_ring(Frame_bitmap->pBitmap, Frame_bitmap->buffer_width, w, h, cx, cy, dia, colorwithalpha);
}

namespace {

// Whether every point of a ring of size dia > 0 centred at (cx, cy) lies outside the w x h
// frame: the frame lies wholly nearer to the centre than the ring's inner bound.
bool ring_misses_frame(const tunnel_trail* t, int32_t w, int32_t h, int32_t cx, int32_t cy,
                       int32_t dia) {
    const int64_t inner = (int64_t{dia} * t->inner) / 4096 - 2;
    if (inner <= 0) {
        return false;
    }
    const int64_t fx = std::max(std::abs(int64_t{cx}), std::abs(int64_t{cx} - (w - 1)));
    const int64_t fy = std::max(std::abs(int64_t{cy}), std::abs(int64_t{cy} - (h - 1)));
    return fx * fx + fy * fy < inner * inner;
}

// Whether every point of a ring of size dia > 0 centred at (cx, cy) lies inside the w x h
// frame: the square of half side dia * outer / 4096 about the centre does (each quotient
// truncates toward zero, so no point lies further out).
bool ring_lies_in_frame(const tunnel_trail* t, int32_t w, int32_t h, int32_t cx, int32_t cy,
                        int32_t dia) {
    const int64_t e = (int64_t{dia} * t->outer) / 4096;
    return cx - e >= 0 && cx + e < w && cy - e >= 0 && cy + e < h;
}

// Sizes and centres that the kernels' plot_points takes.
bool recordable(int32_t cx, int32_t cy, int32_t dia) {
    constexpr int32_t big = 1 << 30;
    return dia < GFX_POINTS_LIMIT && cx > -big && cx < big && cy > -big && cy < big;
}

}  // namespace

// The trail was obtained for this frame (gap-free, sides below GFX_POINTS_LIMIT). A ring that
// the trail cannot record (one too large for the kernels, or no room left) is plotted
// unrecorded with the fast ring, and the next frame is cleared whole. A ring that lies wholly
// around the frame plots nothing and is left out.
void Tunnel_Draw_Frame_FAST(const gfx_kernels* k, bitmap* Frame_bitmap, tunnel_trail* trail,
                            const tunnel_rings* r) {
    if (trail->at == nullptr) {
        Tunnel_Draw_Frame_C(Frame_bitmap, r);  // no trail: every frame is cleared whole
        return;
    }
    if (trail->known) {
        // The words that the frame before set, four at a time.
        const uintptr_t* const at = trail->at;
        const int32_t count = trail->count;
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            auto* const p0 = reinterpret_cast<int32_t*>(at[i]);
            auto* const p1 = reinterpret_cast<int32_t*>(at[i + 1]);
            auto* const p2 = reinterpret_cast<int32_t*>(at[i + 2]);
            auto* const p3 = reinterpret_cast<int32_t*>(at[i + 3]);
            *p0 = 0;
            *p1 = 0;
            *p2 = 0;
            *p3 = 0;
        }
        for (; i < count; i++) {
            *reinterpret_cast<int32_t*>(at[i]) = 0;
        }
    } else {
        gfx_clear_buffer_FAST(k, Frame_bitmap, 0);
    }
    trail->count = 0;
    trail->known = true;
    int32_t* const pixels = Frame_bitmap->pBitmap;
    const int32_t w = Frame_bitmap->width;
    const int32_t h = Frame_bitmap->height;
    for (int32_t i = 0; i < TUNNEL_RINGS; i++) {
        const int32_t cx = r->x_buffer[i], cy = r->y_buffer[i], dia = r->dia_buffer[i];
        if (dia <= 0) {
            continue;
        }
        if (!recordable(cx, cy, dia) || trail->room - trail->count < points) {
            Effect_Ring_FAST(k, Frame_bitmap, cx, cy, dia, r->col_buffer[i]);
            trail->known = false;
        } else if (!ring_misses_frame(trail, w, h, cx, cy, dia)) {
            uintptr_t* const at = trail->at + trail->count;
            trail->count += ring_lies_in_frame(trail, w, h, cx, cy, dia)
                                ? k->plot_points_inside(trail->ring_x, trail->ring_y, points, dia,
                                                        cx, cy, pixels, w, r->col_buffer[i], at)
                                : k->plot_points(trail->ring_x, trail->ring_y, points, dia, cx, cy,
                                                 pixels, w, h, r->col_buffer[i], at);
        }
    }
}
