// Bitmaps and views, and the two operations that talk to Linux devices.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "gfx_memory.h"
#include "gfx_panel.h"

namespace {
bitmap* new_record() {
    return static_cast<bitmap*>(std::malloc(sizeof(bitmap)));
}
}  // namespace

// The headers' version when the library was built: a program compares it with its own.
int32_t gfx_version(void) {
    return FBGFX_VERSION;
}

bitmap* gfx_create_buffer(int32_t x, int32_t y) {
    // Non-positive sizes give no bitmap; neither does a byte count beyond a signed 32-bit
    // value, which would otherwise wrap and hand out a buffer smaller than x * y words.
    if (x <= 0 || y <= 0) {
        return nullptr;
    }
    // The word count of two positive 32-bit sizes always fits 64 bits; times four it may not.
    const int64_t words = static_cast<int64_t>(x) * y;
    if (words > GFX_MOST_BUFFER_BYTES / 4) {
        return nullptr;
    }
    bitmap* b = new_record();
    if (b == nullptr) {
        return nullptr;
    }
    // More than the process may have fails as an exhausted heap would (gfx_memory.h).
    auto* pixels = static_cast<int32_t*>(gfx_memory_alloc(static_cast<uint64_t>(words) * 4, true));
    if (pixels == nullptr) {
        std::free(b);
        return nullptr;
    }
    b->buffer_width = x;
    b->width = x;
    b->height = y;
    b->pBitmap = pixels;
    b->color_key = 0x00FFFFFF;
    b->color_key_in_use = 0;
    b->original = 1;
    return b;
}

bitmap* gfx_map_bitmap_from_buffer_with_color_key(bitmap* Buffer, int32_t x, int32_t y,
                                                  int32_t Width, int32_t height, int32_t Color_key,
                                                  int32_t Color_key_in_use) {
    bitmap* b = new_record();
    if (b == nullptr) {
        return nullptr;
    }
    b->pBitmap = Buffer->pBitmap + (x + static_cast<intptr_t>(y) * Buffer->buffer_width);
    b->width = Width;
    b->height = height;
    b->buffer_width = Buffer->buffer_width;
    b->color_key = Color_key;
    b->color_key_in_use = Color_key_in_use;
    b->original = 0;
    return b;
}

bitmap* gfx_map_bitmap_from_buffer(bitmap* Buffer, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
    return gfx_map_bitmap_from_buffer_with_color_key(Buffer, x, y, width, height, -1, 0);
}

void gfx_free_bitmap(bitmap* pDelete) {
    if (pDelete == nullptr) {
        return;
    }
    if (pDelete->original == 1) {
        gfx_memory_free(pDelete->pBitmap);
    }
    std::free(pDelete);
}

void gfx_clear_buffer_C(bitmap* dst, int32_t colorwithalpha) {
    if (dst == nullptr) {
        return;
    }
    for (int32_t y = 0; y < dst->height; y++) {
        int32_t* p = dst->pBitmap + static_cast<intptr_t>(y) * dst->buffer_width;
        for (int32_t x = 0; x < dst->width; x++) {
            *p++ = colorwithalpha;
        }
    }
}

void gfx_set_alpha_C(bitmap* dst, int32_t alpha) {
    if (dst == nullptr) {
        return;
    }
    const uint32_t top = (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
    for (int32_t y = 0; y < dst->height; y++) {
        int32_t* p = dst->pBitmap + static_cast<intptr_t>(y) * dst->buffer_width;
        for (int32_t x = 0; x < dst->width; x++) {
            *p = static_cast<int32_t>((static_cast<uint32_t>(*p) & 0x00FFFFFFu) | top);
            p++;
        }
    }
}

int32_t gfx_get_color_from_buffer(bitmap* src, int32_t x, int32_t y) {
    return src->pBitmap[x + static_cast<intptr_t>(y) * src->buffer_width];
}

namespace {
gfx_frame_hook frame_hook = nullptr;
}  // namespace

void gfx_set_frame_hook(gfx_frame_hook hook) {
    frame_hook = hook;
}

void gfx_write_frame(FILE* stream, const bitmap* Frame_bitmap) {
    // A program that began the presenter for this stream has its frames converted.
    if (gfx_panel_present(stream, Frame_bitmap)) {
        return;
    }
    const size_t words =
        static_cast<size_t>(Frame_bitmap->width) * static_cast<size_t>(Frame_bitmap->height);
    std::fseek(stream, 0, SEEK_SET);
    std::fwrite(Frame_bitmap->pBitmap, 4, words, stream);
}

void gfx_update_frame(FILE* Frame_Buffer, bitmap* Frame_bitmap) {
    if (frame_hook != nullptr && frame_hook(Frame_Buffer, Frame_bitmap)) {
        return;
    }
    gfx_write_frame(Frame_Buffer, Frame_bitmap);
}

void gfx_init_display(FILE* disp_ctrl) {
    if (disp_ctrl == nullptr) {
        return;
    }
    // Screen blanking off (timeout 0), then the software cursor hidden (size code 1 + 16).
    std::fwrite("\033[9;0]", 1, 6, disp_ctrl);
    std::fwrite("\033[?17;0;0c\n", 1, 11, disp_ctrl);
    std::puts("Reconf display: Complete");
}
