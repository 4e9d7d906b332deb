// A window of a scaled, alpha-keyed copy: the pixels that gfx_bitmap_copy_scaling_with_key
// would draw into one rectangle of a larger destination area, so that a copy cut to the
// edge of a frame still draws every remaining pixel exactly where the whole copy would.
#pragma once

#include <cstdint>

#include "gfx_lib.h"

// Scales the top-left src_width x src_height pixels of src onto an area of full_width x
// full_height pixels (steps src_width * 1024 / full_width and src_height * 1024 /
// full_height, as in gfx_bitmap_copy_scaling_with_key) and writes only the part of that area
// that dst covers: dst is the rectangle at (off_x, off_y) of the area, off_x, off_y >= 0.
// Only opaque samples (alpha 0xFF) are stored. A sample that falls outside src's own width
// x height is never read and counts as transparent. A src_width or src_height of 2097152 or
// more has no step, and nothing is drawn.
void gfx_copy_scaling_with_key_window(bitmap* src, int32_t src_width, int32_t src_height,
                                      bitmap* dst, int32_t full_width, int32_t full_height,
                                      int32_t off_x, int32_t off_y);
