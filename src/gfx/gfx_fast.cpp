// The fast whole-bitmap operations: plain C++ over one kernel set, giving exactly the words of
// their plain references (gfx_bitmap.cpp, gfx_blit.cpp).
#include <cstdint>
#include <cstring>

#include "gfx_fast_variants.h"
#include "gfx_lib.h"

namespace {

// The record's fields are read once: a store through a pixel pointer could otherwise alias
// them and force the compiler to reload them for every word.
struct rect {
    int32_t* p;
    int32_t w, h;
    intptr_t stride;
};
rect rect_of(const bitmap* b) {
    return {b->pBitmap, b->width, b->height, b->buffer_width};
}

}  // namespace

namespace {

// Calls run(p, n) for every row of dst, or once for all of them where they follow one another
// without gaps; nothing for a null bitmap or one without columns.
template <typename Run>
void for_runs(const bitmap* dst, Run run) {
    if (dst == nullptr) {
        return;
    }
    const rect r = rect_of(dst);
    if (r.w <= 0) {
        return;
    }
    if (r.stride == r.w && r.h > 0) {
        run(r.p, r.w * r.h);
        return;
    }
    for (int32_t y = 0; y < r.h; y++) {
        run(r.p + y * r.stride, r.w);
    }
}

}  // namespace

void gfx_clear_buffer_FAST(const gfx_kernels* k, bitmap* dst, int32_t colorwithalpha) {
    for_runs(dst, [&](int32_t* p, int32_t n) { k->fill_row(p, n, colorwithalpha); });
}

void gfx_set_alpha_FAST(const gfx_kernels* k, bitmap* dst, int32_t alpha) {
    const uint32_t top = (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
    for_runs(dst, [&](int32_t* p, int32_t n) { k->set_alpha_row(p, n, top); });
}

void gfx_bitmap_copy_with_alpha_FAST(const gfx_kernels* k, bitmap* src, bitmap* dst) {
    const rect s = rect_of(src);
    const rect d = rect_of(dst);
    for (int32_t y = 0; y < d.h; y++) {
        k->blend_row(s.p + y * s.stride, d.w, d.p + y * d.stride);
    }
}

// The keyed scaled copy, with the same samples as the plain one. A destination row whose
// source row is opaque wherever it is sampled is written whole, so the next destination row
// that samples the same source row is a copy of it. Rows that are not wholly opaque take the
// plain per-pixel test. Sizes outside the plain loops' simple range go to the plain copy.
void gfx_bitmap_copy_scaling_with_key_FAST(const gfx_kernels* k, bitmap* src, bitmap* dst) {
    const rect s = rect_of(src);
    const rect d = rect_of(dst);
    if (d.w <= 0 || d.h <= 0) {
        return;
    }
    if (s.w <= 0 || s.h <= 0 || s.w > GFX_MAX_SCALED_SOURCE || s.h > GFX_MAX_SCALED_SOURCE) {
        gfx_bitmap_copy_scaling_with_key_C(src, dst);
        return;
    }
    const int32_t dx = (s.w * 1024) / d.w;
    const int32_t dy = (s.h * 1024) / d.h;
    // x * dx < d.w * dx <= s.w * 1024: every sample lies inside the source, as in the
    // plain copy.
    gfx_stretch_plan plan;
    k->stretch_plan_init(&plan, s.w, d.w, dx, d.p);
    const auto stretch_row_keyed = k->stretch_row_keyed;
    int32_t whole_row = -1;  // the source row of the last destination row written whole
    uint32_t sy = 0;
    for (int32_t y = 0; y < d.h; y++, sy += static_cast<uint32_t>(dy)) {
        const auto row = static_cast<int32_t>(sy >> 10);
        int32_t* out = d.p + y * d.stride;
        if (row == whole_row) {
            std::memcpy(out, out - d.stride, static_cast<size_t>(d.w) * 4);
            continue;
        }
        const int32_t* in = s.p + row * s.stride;
        // A row whose every sample was opaque has been written whole.
        whole_row = stretch_row_keyed(&plan, in, out) ? row : -1;
    }
}
