// What the library's own files share: the first word of a bitmap's row.
#pragma once

#include <cstdint>

#include "gfx_lib.h"

inline int32_t* gfx_row_of(const bitmap* b, int32_t y) {
    return b->pBitmap + static_cast<intptr_t>(y) * b->buffer_width;
}
