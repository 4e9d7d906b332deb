// The picture fade: a picture stretched over the whole frame while its brightness runs from
// black to full (positive step) or from full to black (negative step), one frame per step.
#include "demo_fade.h"

#include <cstdint>
#include <cstdio>

#include "demo.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"

void Fade_Frame_C(bitmap* src, bitmap* tmp, bitmap* Frame_bitmap, int32_t alpha) {
    gfx_clear_buffer_C(tmp, static_cast<int32_t>(0xFF000000u));
    gfx_set_alpha_C(src, alpha);
    gfx_bitmap_copy_with_alpha_C(src, tmp);
    gfx_bitmap_copy_scaling_with_key_C(tmp, Frame_bitmap);
}

// Frames are drawn at alpha start, start + fade_dir, ... and a step that would reach or pass
// the bound (255 fading in, 0 fading out) is replaced by the bound itself, whose frame is
// drawn exactly once and last. Each frame: the picture, with every alpha byte set to the
// frame's alpha, blended over opaque black in a scratch bitmap of its own size (so each
// channel becomes (alpha * channel) >> 8, the full channel at 255), then stretched over the
// frame and written to the device with one positioning and one write.
//
// A fade_dir of 0 would never reach a bound: it is refused, with no frame written. The
// scratch bitmap is created only when the frames need it (the plain frame does, the fast one
// does not: Fade_Frame_Needs_Scratch); when it is needed and cannot be created the fade
// returns without drawing or writing anything.
// The picture keeps the alpha of the last frame: 255 after a fade in, 0 after a fade out.
void Fade_Picture(FILE* Frame_Buffer, bitmap* Frame_bitmap, bitmap* src, int32_t fade_dir) {
    if (fade_dir == 0) {
        return;
    }
    int32_t alpha = fade_dir < 0 ? 255 : 0;
    int32_t fading = 1;
    int32_t last = 0;

    bitmap* tmp = nullptr;
    if (Fade_Frame_Needs_Scratch(src, Frame_bitmap)) {
        tmp = gfx_create_buffer(src->width, src->height);
        if (tmp == nullptr) {
            return;
        }
    }
    while (fading == 1) {
        Fade_Frame(src, tmp, Frame_bitmap, alpha);
        // One positioning and one write of the whole frame, as every scene presents.
        gfx_update_frame(Frame_Buffer, Frame_bitmap);
        if (last == 1) {
            fading = 0;
        }
        if (fade_dir < 0) {
            // Widened, so that the most negative step does not overflow when negated.
            if (alpha > -static_cast<int64_t>(fade_dir)) {
                alpha += fade_dir;
            } else {
                alpha = 0;
                last = 1;
            }
        } else {
            // Widened, so that the largest step does not overflow when added.
            if (static_cast<int64_t>(alpha) + fade_dir > 254) {
                alpha = 255;
                last = 1;
            } else {
                alpha += fade_dir;
            }
        }
    }
    gfx_free_bitmap(tmp);
}
