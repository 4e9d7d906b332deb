// The tunnel: dotted blue rings born at a point that circles on a flat ellipse around the
// middle of the screen; each ring keeps its centre and grows every frame.
#include "demo_tunnel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "demo.h"
#include "gfx_fast_variants.h"

namespace {

constexpr int32_t rings = TUNNEL_RINGS;
constexpr int32_t points = TUNNEL_POINTS;
constexpr int32_t angle_step = 0x100000 / points;  // 5242, a 20-bit angle (one turn = 0x100000)
constexpr int32_t RING_START_DIA = 400;
constexpr int32_t RING_GROWTH = 20;
constexpr int32_t RING_COLOR = static_cast<int32_t>(0xFF0000C0u);

struct free_deleter {
    void operator()(int32_t* p) const { std::free(p); }
};
using ring_array = std::unique_ptr<int32_t, free_deleter>;

// One array of the ring list, all entries 0; empty when the heap refuses it.
ring_array new_ring_array() {
    return ring_array(static_cast<int32_t*>(std::calloc(rings, sizeof(int32_t))));
}

}  // namespace

// 200 points at the 20-bit angles 5242, 10484, ... (none at 0), the three-quarter-turn entry
// giving the negated cosine, so the first point lies just above the ring's leftmost point and
// the points run clockwise on the screen:
//   x = cx + (dia * sin[(angle + 0xC0000) & 0xFFFFF >> 10]) / 4096
//   y = cy - (dia * sin[angle >> 10]) / 4096
// both quotients truncating toward zero, so a point lies about dia / 4 pixels from the centre.
// The products are taken in 64 bits so that any dia is safe; points that land outside the
// bitmap (or outside the range of a coordinate) are skipped.
void Effect_Ring_C(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                   int32_t colorwithalpha) {
    int32_t angle = 0;
    for (int32_t i = 0; i < points; i++) {
        angle += angle_step;
        const int32_t cos_angle = (angle + 0xC0000) & 0xFFFFF;
        const int64_t x = cx + (static_cast<int64_t>(dia) * sin_table[cos_angle / 1024]) / 4096;
        const int64_t y = cy - (static_cast<int64_t>(dia) * sin_table[angle / 1024]) / 4096;
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
            continue;
        }
        gfx_put_pixel(Frame_bitmap, static_cast<int32_t>(x), static_cast<int32_t>(y),
                      colorwithalpha);
    }
}

void Tunnel_Draw_Frame_C(bitmap* Frame_bitmap, const tunnel_rings* r) {
    gfx_clear_buffer_C(Frame_bitmap, 0);
    for (int32_t i = 0; i < rings; i++) {
        if (r->dia_buffer[i] > 0) {
            Effect_Ring_C(Frame_bitmap, r->x_buffer[i], r->y_buffer[i], r->dia_buffer[i],
                          r->col_buffer[i]);
        }
    }
}

namespace {
// The largest whole number whose square is at most v (v >= 0).
int64_t whole_root(int64_t v) {
    int64_t r = 0;
    for (int64_t bit = int64_t{1} << 31; bit != 0; bit >>= 1) {
        if ((r + bit) * (r + bit) <= v) {
            r += bit;
        }
    }
    return r;
}
}  // namespace

void Tunnel_Trail_Open(tunnel_trail* trail, const bitmap* Frame_bitmap) {
    *trail = tunnel_trail{};
    if (Frame_bitmap == nullptr || Frame_bitmap->original != 1 ||
        Frame_bitmap->pBitmap == nullptr || Frame_bitmap->width <= 0 || Frame_bitmap->height <= 0 ||
        Frame_bitmap->buffer_width != Frame_bitmap->width ||
        Frame_bitmap->width >= GFX_POINTS_LIMIT || Frame_bitmap->height >= GFX_POINTS_LIMIT) {
        return;
    }
    // The points of Effect_Ring_C at the 20-bit angles 5242 * (j + 1), the least squared
    // distance of any of them from the centre and the largest distance along an axis.
    int64_t least = INT64_MAX;
    int32_t angle = 0;
    for (int32_t j = 0; j < points; j++) {
        angle += angle_step;
        trail->ring_x[j] = sin_table[((angle + 0xC0000) & 0xFFFFF) / 1024];
        trail->ring_y[j] = -sin_table[angle / 1024];
        least = std::min(least, int64_t{trail->ring_x[j]} * trail->ring_x[j] +
                                    int64_t{trail->ring_y[j]} * trail->ring_y[j]);
        trail->outer =
            std::max({trail->outer, std::abs(trail->ring_x[j]), std::abs(trail->ring_y[j])});
    }
    trail->inner = static_cast<int32_t>(whole_root(least));
    constexpr int32_t room = rings * points;
    trail->at = static_cast<uintptr_t*>(std::malloc(sizeof(uintptr_t) * room));
    if (trail->at != nullptr) {
        trail->room = room;
    }
}

void Tunnel_Trail_Close(tunnel_trail* trail) {
    std::free(trail->at);
    *trail = tunnel_trail{};
}

// The ring centres run once around an ellipse every 50 frames:
//   angle = ((loops % 50) * 1024) / 50
//   x = cx + (sin[angle] * 450) / 4096, y = cy + (sin[(angle + 256) & 1023] * 100) / 4096
// a half-width of 112 and a half-height of 24 pixels; the first ring is born at (cx, cy + 24).
void Tunnel_Age_Rings(tunnel_rings* r, int32_t loops, int32_t cx, int32_t cy) {
    for (int32_t i = rings - 2; i >= 0; i--) {
        r->x_buffer[i + 1] = r->x_buffer[i];
        r->y_buffer[i + 1] = r->y_buffer[i];
        r->dia_buffer[i + 1] = r->dia_buffer[i] + RING_GROWTH;
        r->col_buffer[i + 1] = r->col_buffer[i];
    }
    const int32_t angle = ((loops % 50) * 1024) / 50;
    const int32_t angle2 = (angle + 256) & 1023;
    const int32_t xcorr = sin_table[angle];
    const int32_t ycorr = sin_table[angle2];
    r->x_buffer[0] = cx + (xcorr * 450) / 4096;
    r->y_buffer[0] = cy + (ycorr * 100) / 4096;
    r->dia_buffer[0] = RING_START_DIA;
    r->col_buffer[0] = RING_COLOR;
}

// Each frame: clear, plot every ring of positive size (entry 0, the newest, first), present,
// then age the list by one place and start a new ring in entry 0. Because the list ages after
// the frame is presented, a ring is first seen one frame after its birth, at size 400.
// Entries that were never filled keep centre (0, 0) and colour 0 but grow like the others, so
// they are plotted too, in colour 0, after the real rings: they erase whatever real ring
// points they cross near the top-left corner.
//
// Presenting does not change the frame, and nothing else writes to it while the scene runs,
// so after the first frame the fast frames clear only the points that the frame before set.
//
// The four arrays are separate heap blocks for the length of the call. If any of them cannot
// be had, the scene ends at once: no frame is cleared, drawn or presented.
void Tunnel_Effect_1(bitmap* Frame_bitmap, FILE* Frame_Buffer, int32_t loop_cnt) {
    const int32_t cx = Frame_bitmap->width / 2;
    const int32_t cy = Frame_bitmap->height / 2;

    const ring_array x_array = new_ring_array();
    const ring_array y_array = new_ring_array();
    const ring_array dia_array = new_ring_array();
    const ring_array col_array = new_ring_array();
    if (!x_array || !y_array || !dia_array || !col_array) {
        return;
    }
    tunnel_rings r{x_array.get(), y_array.get(), dia_array.get(), col_array.get()};
    tunnel_trail trail;
    if (loop_cnt > 0) {
        Tunnel_Trail_Open(&trail, Frame_bitmap);
    }

    for (int32_t loops = 0; loops < loop_cnt; loops++) {
        Tunnel_Draw_Frame(Frame_bitmap, &trail, &r);
        gfx_update_frame(Frame_Buffer, Frame_bitmap);
        Tunnel_Age_Rings(&r, loops, cx, cy);
    }
    Tunnel_Trail_Close(&trail);
}
