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

// What the fast frames remember from one frame to the next: the word offsets of every point
// that the last frame plotted. When `known` is true, the frame is 0 everywhere except at those
// offsets, so clearing them clears the frame. The scene must own the frame between its frames
// for that to hold: nothing else may write to it, and the trail serves that one frame only.
struct tunnel_trail {
    uint32_t* at = nullptr;  // room for `room` offsets; null: every frame is cleared whole
    int32_t room = 0;
    int32_t count = 0;
    bool known = false;
};

// Obtains the trail for frames drawn into Frame_bitmap. It stays empty (every frame cleared
// whole) when the frame is a view or has a gap between its rows, when its word offsets do not
// fit 32 bits, or when the heap refuses the 117 KiB.
void tunnel_trail_open(tunnel_trail* trail, const bitmap* Frame_bitmap);
void tunnel_trail_close(tunnel_trail* trail);

// One frame: the frame cleared to 0, then every ring of positive size plotted, entry 0 first.
// The plain one clears the whole frame; the fast one, once the trail knows the frame, sets to
// 0 only the points of the frame before. Both leave the same words in the frame.
// The plain one clears and plots with the plain references; the fast one clears through the
// kernels of `k` and plots with the fast ring.
void Tunnel_Draw_Frame_C(bitmap* Frame_bitmap, const tunnel_rings* r);
void Tunnel_Draw_Frame_FAST(const gfx_kernels* k, bitmap* Frame_bitmap, tunnel_trail* trail,
                            const tunnel_rings* r);
// The fast one when the trail was obtained and vector code is on, else the plain one (the
// scenes' table, scene_dispatch.cpp, chooses).
void Tunnel_Draw_Frame(bitmap* Frame_bitmap, tunnel_trail* trail, const tunnel_rings* r);

// One ring of 200 points (Effect_Ring of demo.h): the plain reference, and the fast one,
// which plots the same points in the same order.
void Effect_Ring_C(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                   int32_t colorwithalpha);
void Effect_Ring_FAST(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                      int32_t colorwithalpha);

// After frame `loops` was presented: every ring moves one place down the list and grows by 20
// (the oldest falls off), and a new ring is started in entry 0 on the ellipse around (cx, cy).
void Tunnel_Age_Rings(tunnel_rings* r, int32_t loops, int32_t cx, int32_t cy);
