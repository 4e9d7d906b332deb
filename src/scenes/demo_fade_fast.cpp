// The fast fade frame: the picture's alpha set, each sampled picture row faded once into a
// row of its own and stretched straight into the frame, the frame rows that sample the same
// picture row copied. No scratch bitmap is cleared, blended or read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "demo_fade.h"
#include "gfx_kernels.h"
#include "gfx_lib.h"

bool Fade_Frame_FAST_Takes(const bitmap* src, const bitmap* Frame_bitmap) {
    const int32_t sw = src->width, sh = src->height;
    const int32_t dw = Frame_bitmap->width, dh = Frame_bitmap->height;
    return sw > 0 && sh > 0 && sw <= GFX_MAX_SCALED_SOURCE && sh <= GFX_MAX_SCALED_SOURCE &&
           dw > 0 && dh > 0;
}

void Fade_Frame_FAST(const gfx_kernels* k, bitmap* src, bitmap* tmp, bitmap* Frame_bitmap,
                     int32_t alpha) {
    const int32_t sw = src->width, sh = src->height;
    const int32_t dw = Frame_bitmap->width, dh = Frame_bitmap->height;
    // The plain frame blends and stretches over the scratch bitmap's size: the two agree
    // only when it is the picture's.
    const bool scratch_fits = tmp == nullptr || (tmp->width == sw && tmp->height == sh);
    // A row wider than the stack's room fades into a row of the heap.
    std::unique_ptr<int32_t[]> wide;
    if (sw > GFX_MOST_ROW_WORDS && scratch_fits && Fade_Frame_FAST_Takes(src, Frame_bitmap)) {
        wide.reset(new (std::nothrow) int32_t[static_cast<size_t>(sw)]);
    }
    if (!scratch_fits || !Fade_Frame_FAST_Takes(src, Frame_bitmap) ||
        (sw > GFX_MOST_ROW_WORDS && !wide)) {
        if (tmp != nullptr) {
            Fade_Frame_C(src, tmp, Frame_bitmap, alpha);
        }
        return;
    }
    const uint32_t a8 = static_cast<uint32_t>(alpha) & 0xFFu;
    const uint32_t top = a8 << 24;
    const intptr_t ss = src->buffer_width, ds = Frame_bitmap->buffer_width;
    int32_t* const sp = src->pBitmap;
    int32_t* const dp = Frame_bitmap->pBitmap;
    // x * dx < dw * dx <= sw * 1024, likewise for rows: every sample lies in the picture.
    const int32_t dx = (sw * 1024) / dw;
    const int32_t dy = (sh * 1024) / dh;
    gfx_stretch_plan plan;
    k->stretch_plan_init(&plan, sw, dw, dx, dp);
    const auto set_alpha_row = k->set_alpha_row;
    const auto stretch_row = k->stretch_row;
    int32_t row_room[GFX_MOST_ROW_WORDS];
    int32_t* const faded = wide ? wide.get() : row_room;
    int32_t rows_set = 0;    // picture rows whose alpha is set
    int32_t faded_row = -1;  // the picture row that the last frame row was stretched from
    uint32_t sy = 0;
    for (int32_t y = 0; y < dh; y++, sy += static_cast<uint32_t>(dy)) {
        const auto row = static_cast<int32_t>(sy >> 10);
        int32_t* out = dp + y * ds;
        if (row == faded_row) {
            std::memcpy(out, out - ds, static_cast<size_t>(dw) * sizeof(int32_t));
            continue;
        }
        for (; rows_set < row; rows_set++) {
            set_alpha_row(sp + rows_set * ss, sw, top);  // not sampled
        }
        int32_t* in = sp + row * ss;
        if (a8 == 255) {
            set_alpha_row(in, sw, top);  // the opaque picture row is the faded row
            stretch_row(&plan, in, out);
        } else {
            k->fade_row(in, sw, a8, faded);
            stretch_row(&plan, faded, out);
        }
        rows_set = row + 1;
        faded_row = row;
    }
    for (; rows_set < sh; rows_set++) {
        set_alpha_row(sp + rows_set * ss, sw, top);
    }
}
