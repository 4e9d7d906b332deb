// The fast ring: the same 200 points as the plain ring, plotted in the same order, with the
// table indices of the angles worked out at compile time, 32-bit products where they cannot
// overflow, and the clipping and the store done in place. The fast tunnel frame plots its
// rings the same way and keeps where each point went, to clear just those the next frame.
#include <array>
#include <cstdint>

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

constexpr ring_indices indices = make_ring_indices();

// |dia| < 2^20 keeps dia * sin (|sin| <= 1023) inside 32 bits, and centres inside +-2^30 keep
// every point inside 32 bits; anything else must take the plain ring.
bool fits_32_bits(int32_t cx, int32_t cy, int32_t dia) {
    constexpr int32_t big = 1 << 30;
    return dia > -(1 << 20) && dia < (1 << 20) && cx > -big && cx < big && cy > -big && cy < big;
}

// Plots the ring's points that lie inside the w x h rectangle (w, h > 0); with `trail` set,
// also appends the word offset of each point plotted to it.
template <bool record>
void plot_ring(int32_t* pixels, intptr_t stride, int32_t w, int32_t h, int32_t cx, int32_t cy,
               int32_t dia, int32_t colorwithalpha, uint32_t* trail, int32_t* count) {
    int32_t n = record ? *count : 0;
    for (int32_t i = 0; i < points; i++) {
        const int32_t x = cx + (dia * sin_table[indices.cos_at[i]]) / 4096;
        const int32_t y = cy - (dia * sin_table[indices.sin_at[i]]) / 4096;
        if (static_cast<uint32_t>(x) < static_cast<uint32_t>(w) &&
            static_cast<uint32_t>(y) < static_cast<uint32_t>(h)) {
            const intptr_t at = y * stride + x;
            pixels[at] = colorwithalpha;
            if constexpr (record) {
                trail[n++] = static_cast<uint32_t>(at);
            }
        }
    }
    if constexpr (record) {
        *count = n;
    }
}

}  // namespace

void Effect_Ring_FAST(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                      int32_t colorwithalpha) {
    if (!fits_32_bits(cx, cy, dia)) {
        Effect_Ring_C(Frame_bitmap, cx, cy, dia, colorwithalpha);
        return;
    }
    const int32_t w = Frame_bitmap->width;
    const int32_t h = Frame_bitmap->height;
    if (w <= 0 || h <= 0) {
        return;  // no point lies inside
    }
    plot_ring<false>(Frame_bitmap->pBitmap, Frame_bitmap->buffer_width, w, h, cx, cy, dia,
                     colorwithalpha, nullptr, nullptr);
}

// The trail was obtained for this frame (gap-free, offsets inside 32 bits). A ring that the
// trail cannot record (one that needs the plain ring, or no room left) is plotted unrecorded,
// and the next frame is cleared whole.
void Tunnel_Draw_Frame_FAST(const gfx_kernels* k, bitmap* Frame_bitmap, tunnel_trail* trail,
                            const tunnel_rings* r) {
    if (trail->at == nullptr) {
        Tunnel_Draw_Frame_C(Frame_bitmap, r);  // no trail: every frame is cleared whole
        return;
    }
    int32_t* const pixels = Frame_bitmap->pBitmap;
    if (trail->known) {
        const uint32_t* const at = trail->at;
        for (int32_t i = 0; i < trail->count; i++) {
            pixels[at[i]] = 0;
        }
    } else {
        gfx_clear_buffer_FAST(k, Frame_bitmap, 0);
    }
    trail->count = 0;
    trail->known = true;
    const int32_t w = Frame_bitmap->width;
    const int32_t h = Frame_bitmap->height;
    for (int32_t i = 0; i < TUNNEL_RINGS; i++) {
        const int32_t cx = r->x_buffer[i], cy = r->y_buffer[i], dia = r->dia_buffer[i];
        if (dia <= 0) {
            continue;
        }
        if (fits_32_bits(cx, cy, dia) && trail->room - trail->count >= points) {
            plot_ring<true>(pixels, w, w, h, cx, cy, dia, r->col_buffer[i], trail->at,
                            &trail->count);
        } else {
            Effect_Ring_FAST(Frame_bitmap, cx, cy, dia, r->col_buffer[i]);
            trail->known = false;
        }
    }
}
