// One frame of the picture fade, shared by the fade, its tests and the benchmarks: the plain
// reference, the fast frame over one kernel set, and the one the fade uses (the scenes'
// table, scene_dispatch.cpp, chooses).
#pragma once

#include <cstdint>

#include "gfx_kernels.h"
#include "gfx_lib.h"

// One fade frame at `alpha`, before it is presented: the scratch bitmap `tmp` (of the
// picture's size) cleared to opaque black, every alpha byte of the picture `src` set to
// `alpha`, the picture blended over the scratch bitmap, and the scratch bitmap stretched over
// the whole frame, keyed on alpha. The plain one makes exactly those four calls, to the
// plain references of the library.
void Fade_Frame_C(bitmap* src, bitmap* tmp, bitmap* Frame_bitmap, int32_t alpha);
// The fast one leaves the same words in the picture and in the frame without going through
// the scratch bitmap: the blend over opaque black is always opaque, so each frame word is the
// faded picture word it samples. It fades each sampled picture row once, into a row of its
// own, while it sets that row's alpha (at full alpha the picture row itself is the faded
// row), and stretches it straight into the frame. The scratch bitmap is left as it was (the
// fade owns it and never reads it back), and may be null where Fade_Frame_FAST_Takes says the
// fast frame draws the sizes itself; other sizes, or a scratch bitmap of another size, take
// the plain frame. Its rows go through the kernels of `k`.
void Fade_Frame_FAST(const gfx_kernels* k, bitmap* src, bitmap* tmp, bitmap* Frame_bitmap,
                     int32_t alpha);
// Whether the fast frame draws a picture of src's size over a frame of Frame_bitmap's size
// itself, with no scratch bitmap: any positive sizes whose stretch steps fit 32 bits.
bool Fade_Frame_FAST_Takes(const bitmap* src, const bitmap* Frame_bitmap);
// The fast one over the chosen kernels, or the plain one when vector code is off.
void Fade_Frame(bitmap* src, bitmap* tmp, bitmap* Frame_bitmap, int32_t alpha);
// Whether Fade_Frame needs the scratch bitmap for these sizes: only the plain frame does, so
// with vector code on a picture costs no second copy of its size (a 6000 x 4000 photo fits a
// unit's memory limit once, not twice).
bool Fade_Frame_Needs_Scratch(const bitmap* src, const bitmap* Frame_bitmap);
