// Copies between bitmaps: plain, scaled with a colour key or an alpha key, blended, dimmed.
// Scale steps are 10-bit fixed point (1024 = one source pixel per destination pixel) and
// every division truncates toward zero.
#include <climits>
#include <cstdint>

#include "gfx_blit_window.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "gfx_row.h"

namespace {
inline uint32_t alpha_of(int32_t p) {
    return static_cast<uint32_t>(p) >> 24;
}
}  // namespace

void gfx_bitmap_copy(bitmap* src, bitmap* dst) {
    for (int32_t y = 0; y < dst->height; y++) {
        const int32_t* s = gfx_row_of(src, y);
        int32_t* d = gfx_row_of(dst, y);
        for (int32_t x = 0; x < dst->width; x++) {
            d[x] = s[x];
        }
    }
}

// Nearest-pixel scaling: destination (x, y) samples source (x * dx / 1024, y * dy / 1024),
// the positions kept as running sums, so (0, 0) samples (0, 0) and no index reaches the size.
// A source without rows or columns has nothing to sample and draws nothing, and neither does
// one too large to have a step.
void gfx_bitmap_copy_scaling(bitmap src, bitmap dst) {
    if (dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0 ||
        src.width > GFX_MAX_SCALED_SOURCE || src.height > GFX_MAX_SCALED_SOURCE) {
        return;
    }
    const int32_t dx = (src.width * 1024) / dst.width;
    const int32_t dy = (src.height * 1024) / dst.height;
    int32_t sy = 0;
    for (int32_t y = 0; y < dst.height; y++, sy += dy) {
        const int32_t* s = gfx_row_of(&src, sy / 1024);
        int32_t* d = gfx_row_of(&dst, y);
        int32_t sx = 0;
        for (int32_t x = 0; x < dst.width; x++, sx += dx) {
            const int32_t k = s[sx / 1024] & 0x00FFFFFF;
            if (k != src.color_key) {
                d[x] = k;
            }
        }
    }
}

namespace {
// How many of the positions off, off + 1, ..., off + n - 1 sample (pos * step / 1024) an
// index below limit. The samples never fall as the position grows, so these are the first
// ones: all of them for a step of 0, none for a negative step or an empty source.
int32_t sampled_inside(int32_t off, int32_t n, int32_t step, int32_t limit) {
    if (limit <= 0 || step < 0) {
        return 0;
    }
    if (step == 0) {
        return n;
    }
    // The first position whose sample reaches limit: ceil(limit * 1024 / step).
    const int64_t end = (static_cast<int64_t>(limit) * 1024 + step - 1) / step;
    const int64_t count = end - off;
    return count <= 0 ? 0 : (count >= n ? n : static_cast<int32_t>(count));
}
}  // namespace

void gfx_copy_scaling_with_key_window(bitmap* src, int32_t src_width, int32_t src_height,
                                      bitmap* dst, int32_t full_width, int32_t full_height,
                                      int32_t off_x, int32_t off_y) {
    if (dst->width <= 0 || dst->height <= 0 || full_width <= 0 || full_height <= 0 || off_x < 0 ||
        off_y < 0 || src_width > GFX_MAX_SCALED_SOURCE || src_height > GFX_MAX_SCALED_SOURCE) {
        return;
    }
    const int32_t dx = (src_width * 1024) / full_width;
    const int32_t dy = (src_height * 1024) / full_height;
    const int32_t cols = sampled_inside(off_x, dst->width, dx, src->width);
    const int32_t rows = sampled_inside(off_y, dst->height, dy, src->height);
    if (cols <= 0 || rows <= 0) {
        return;
    }
    // The running sums start where the whole copy's would stand at the window's corner.
    // Where anything is drawn both steps and offsets are non-negative, so are the sums.
    uint32_t sy = static_cast<uint32_t>(off_y * dy);
    for (int32_t y = 0; y < rows; y++, sy += static_cast<uint32_t>(dy)) {
        const int32_t* s = gfx_row_of(src, static_cast<int32_t>(sy / 1024));
        int32_t* d = gfx_row_of(dst, y);
        uint32_t sx = static_cast<uint32_t>(off_x * dx);
        for (int32_t x = 0; x < cols; x++, sx += static_cast<uint32_t>(dx)) {
            const int32_t p = s[sx / 1024];
            if (alpha_of(p) == 0xFF) {
                d[x] = p;
            }
        }
    }
}

// Nearest-pixel scaling as above; only opaque source pixels (alpha 0xFF) are stored.
void gfx_bitmap_copy_scaling_with_key_C(bitmap* src, bitmap* dst) {
    gfx_copy_scaling_with_key_window(src, src->width, src->height, dst, dst->width, dst->height, 0,
                                     0);
}

void gfx_bitmap_copy_with_alpha_C(bitmap* src, bitmap* dst) {
    for (int32_t y = 0; y < dst->height; y++) {
        gfx_alfa_line_C(gfx_row_of(src, y), dst->width, gfx_row_of(dst, y));
    }
}

// Each colour channel of every non-zero pixel is lowered by dimm_value, not below 0; the
// alpha byte stays. A negative dimm_value is treated as 0 (the pixels are left as they are),
// so no channel can grow into its neighbour.
void gfx_dimm_buffer(bitmap* buffer, int32_t dimm_value) {
    if (dimm_value <= 0) {
        return;
    }
    for (int32_t y = 0; y < buffer->height; y++) {
        int32_t* p = gfx_row_of(buffer, y);
        for (int32_t x = 0; x < buffer->width; x++, p++) {
            const uint32_t v = static_cast<uint32_t>(*p);
            if (v == 0) {
                continue;
            }
            const int32_t r = static_cast<int32_t>((v >> 16) & 0xFF);
            const int32_t g = static_cast<int32_t>((v >> 8) & 0xFF);
            const int32_t b = static_cast<int32_t>(v & 0xFF);
            const uint32_t nr = r >= dimm_value ? static_cast<uint32_t>(r - dimm_value) : 0;
            const uint32_t ng = g >= dimm_value ? static_cast<uint32_t>(g - dimm_value) : 0;
            const uint32_t nb = b >= dimm_value ? static_cast<uint32_t>(b - dimm_value) : 0;
            *p = static_cast<int32_t>((v & 0xFF000000u) | (nr << 16) | (ng << 8) | nb);
        }
    }
}
