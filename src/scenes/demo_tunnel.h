// The tunnel's frames, shared by the scene, its tests and the benchmarks: the ring list, one
// frame drawn from it, and the ageing of the list between frames.
#pragma once

#include <cstdint>

#include "gfx_kernels.h"
#include "gfx_lib.h"

inline constexpr int32_t TUNNEL_RINGS = 150;
inline constexpr int32_t TUNNEL_POINTS = 200;

// The four arrays of TUNNEL_RINGS entries each; entry 0 is the newest ring.
struct tunnel_rings {
    int32_t* x_buffer;
    int32_t* y_buffer;
    int32_t* dia_buffer;
    int32_t* col_buffer;
};

// What the fast frames remember from one frame to the next: the address of every point that
// the last frame plotted. When `known` is true, the frame is 0 everywhere except at those
// addresses, so clearing them clears the frame. The scene must own the frame between its
// frames for that to hold: nothing else may write to it, and the trail serves that one frame
// only. Points that fall outside the frame are not recorded: a ring around a small frame
// costs little more than its test.
struct tunnel_trail {
    uintptr_t* at = nullptr;  // room for `room` addresses; null: every frame is cleared whole
    int32_t room = 0;
    int32_t count = 0;
    bool known = false;
    // The 200 points of a ring of size 4096, (sin[cos_angle], -sin[angle]) of Effect_Ring: a
    // ring of size dia has point j at (cx + (dia * ring_x[j]) / 4096,
    // cy + (dia * ring_y[j]) / 4096).
    int32_t ring_x[TUNNEL_POINTS] = {};
    int32_t ring_y[TUNNEL_POINTS] = {};
    // No point of a ring of size dia > 0 lies within dia * inner / 4096 - 2 pixels of its
    // centre (truncating each coordinate moves a point by less than the square root of 2): a
    // ring around a frame that lies wholly nearer to its centre plots nothing in it.
    int32_t inner = 0;
    // Nor does any lie further than dia * outer / 4096 from it along either axis: a ring whose
    // square of that half side lies inside the frame needs no point tested.
    int32_t outer = 0;
};

// Obtains the trail for frames drawn into Frame_bitmap (after the sine table is filled). It
// stays empty (every frame cleared whole) when the frame is a view or has a gap between its
// rows, when a side is GFX_POINTS_LIMIT or longer, or when the heap refuses the 30,000
// addresses.
void Tunnel_Trail_Open(tunnel_trail* trail, const bitmap* Frame_bitmap);
void Tunnel_Trail_Close(tunnel_trail* trail);

// One frame: the frame cleared to 0, then every ring of positive size plotted, entry 0 first.
// The plain one clears the whole frame; the fast one, once the trail knows the frame, sets to
// 0 only the points of the frame before. Both leave the same words in the frame.
// The plain one clears and plots with the plain references; the fast one clears through the
// kernels of `k` and plots each ring that can touch the frame with their plot_points.
void Tunnel_Draw_Frame_C(bitmap* Frame_bitmap, const tunnel_rings* r);
void Tunnel_Draw_Frame_FAST(const gfx_kernels* k, bitmap* Frame_bitmap, tunnel_trail* trail,
                            const tunnel_rings* r);
// The fast one when the trail was obtained and vector code is on, else the plain one (the
// scenes' table, scene_dispatch.cpp, chooses).
void Tunnel_Draw_Frame(bitmap* Frame_bitmap, tunnel_trail* trail, const tunnel_rings* r);

// One ring of 200 points (Effect_Ring of demo.h): the plain reference, and the fast one,
// which plots the same points in the same order. The fast ring is plain C++ that needs no
// kernel of `k`; it takes the set like every fast variant, so that its table passes it on.
void Effect_Ring_C(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                   int32_t colorwithalpha);
void Effect_Ring_FAST(const gfx_kernels* k, bitmap* Frame_bitmap, int32_t cx, int32_t cy,
                      int32_t dia, int32_t colorwithalpha);

// After frame `loops` was presented: every ring moves one place down the list and grows by 20
// (the oldest falls off), and a new ring is started in entry 0 on the ellipse around (cx, cy).
void Tunnel_Age_Rings(tunnel_rings* r, int32_t loops, int32_t cx, int32_t cy);
