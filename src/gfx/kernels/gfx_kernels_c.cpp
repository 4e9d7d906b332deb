// The plain kernels and their set: the reference that every instruction set's kernels equal,
// word for word.
#include <cstdint>

#include "gfx_kernels.h"

void gfx_fill_row_C(int32_t* p, int32_t n, int32_t v) {
    for (int32_t i = 0; i < n; i++) {
        p[i] = v;
    }
}

void gfx_set_alpha_row_C(int32_t* p, int32_t n, uint32_t top) {
    for (int32_t i = 0; i < n; i++) {
        p[i] = static_cast<int32_t>((static_cast<uint32_t>(p[i]) & 0x00FFFFFFu) | top);
    }
}

// Over opaque black the black's share adds nothing: each channel is (a8 * c) >> 8.
void gfx_fade_row_C(int32_t* p, int32_t n, uint32_t a8, int32_t* out) {
    const uint32_t top = a8 << 24;
    for (int32_t i = 0; i < n; i++) {
        const uint32_t old = static_cast<uint32_t>(p[i]);
        p[i] = static_cast<int32_t>((old & 0x00FFFFFFu) | top);
        const uint32_t r = (a8 * ((old >> 16) & 0xFF)) >> 8;
        const uint32_t g = (a8 * ((old >> 8) & 0xFF)) >> 8;
        const uint32_t b = (a8 * (old & 0xFF)) >> 8;
        out[i] = static_cast<int32_t>(0xFF000000u | (r << 16) | (g << 8) | b);
    }
}

// out = (a * s + (255 - a) * d) >> 8 per colour channel; the result is always opaque.
// Opaque source pixels are copied and transparent ones skipped, with no multiplication.
void gfx_alfa_line_C(const int32_t* src_line, int32_t width, int32_t* dst_line) {
    for (int32_t i = 0; i < width; i++) {
        const uint32_t s = static_cast<uint32_t>(src_line[i]);
        const uint32_t a = s >> 24;
        if (a == 255) {
            dst_line[i] = static_cast<int32_t>(s);
        } else if (a != 0) {
            const uint32_t d = static_cast<uint32_t>(dst_line[i]);
            const uint32_t na = 255 - a;
            const uint32_t r = (a * ((s >> 16) & 0xFF) + na * ((d >> 16) & 0xFF)) >> 8;
            const uint32_t g = (a * ((s >> 8) & 0xFF) + na * ((d >> 8) & 0xFF)) >> 8;
            const uint32_t b = (a * (s & 0xFF) + na * (d & 0xFF)) >> 8;
            dst_line[i] = static_cast<int32_t>(0xFF000000u | (r << 16) | (g << 8) | b);
        }
    }
}

// The lane rule of the vector blend, written plainly: whole groups of 8 pixels, no
// shortcuts, the destination's alpha kept, the last width % 8 pixels untouched.
static void gfx_alfa_line_neon_C(const int32_t* src_line, int32_t width, int32_t* dst_line) {
    const int32_t n = width / 8;
    for (int32_t i = 0; i < n * 8; i++) {
        const uint32_t s = static_cast<uint32_t>(src_line[i]);
        const uint32_t d = static_cast<uint32_t>(dst_line[i]);
        const uint32_t a = s >> 24;
        const uint32_t na = 255 - a;
        const uint32_t r = (a * ((s >> 16) & 0xFF) + na * ((d >> 16) & 0xFF)) >> 8;
        const uint32_t g = (a * ((s >> 8) & 0xFF) + na * ((d >> 8) & 0xFF)) >> 8;
        const uint32_t b = (a * (s & 0xFF) + na * (d & 0xFF)) >> 8;
        dst_line[i] = static_cast<int32_t>((d & 0xFF000000u) | (r << 16) | (g << 8) | b);
    }
}

static void gfx_stretch_plan_init_C(gfx_stretch_plan* plan, int32_t src_width, int32_t n,
                                    int32_t step, const int32_t* dst_row) {
    (void)src_width;
    plan->n = n;
    plan->step = step;
    plan->lead = gfx_words_before_alignment(dst_row);  // rows of a frame share it
    plan->groups = 0;
}

// Groups of eight destination words from word lead on, for an enlarging step, as long as a
// group's eight source words lie inside the row and the tables have room.
void gfx_stretch_plan_groups_C(gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                               const int32_t* dst_row) {
    gfx_stretch_plan_init_C(plan, src_width, n, step, dst_row);
    if (step < 0 || step > 1024) {
        return;
    }
    const auto ustep = static_cast<uint32_t>(step);
    int32_t g = 0;
    for (; g < gfx_stretch_plan::MOST_GROUPS && plan->lead + 8 * g + 8 <= n; g++) {
        const auto x0 = static_cast<uint32_t>(plan->lead + 8 * g);
        const auto base = static_cast<int32_t>((x0 * ustep) >> 10);
        if (base + 8 > src_width) {
            break;
        }
        plan->base[g] = base;
    }
    plan->groups = g;
}

static void gfx_stretch_row_C(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
    gfx_stretch_words(src, dst, 0, plan->n, static_cast<uint32_t>(plan->step));
}

static bool gfx_stretch_row_keyed_C(const gfx_stretch_plan* plan, const int32_t* src,
                                    int32_t* dst) {
    return gfx_stretch_words_keyed(src, dst, 0, plan->n, static_cast<uint32_t>(plan->step));
}

static int32_t gfx_plot_points_C(const int32_t* px, const int32_t* py, int32_t n, int32_t s,
                                 int32_t cx, int32_t cy, int32_t* pixels, int32_t w, int32_t h,
                                 int32_t color, uintptr_t* at) {
    int32_t count = 0;
    for (int32_t j = 0; j < n; j++) {
        const int32_t x = cx + (s * px[j]) / 4096;
        const int32_t y = cy + (s * py[j]) / 4096;
        if (static_cast<uint32_t>(x) < static_cast<uint32_t>(w) &&
            static_cast<uint32_t>(y) < static_cast<uint32_t>(h)) {
            int32_t* const p = pixels + y * w + x;
            *p = color;
            at[count++] = reinterpret_cast<uintptr_t>(p);
        }
    }
    return count;
}

static int32_t gfx_plot_points_inside_C(const int32_t* px, const int32_t* py, int32_t n, int32_t s,
                                        int32_t cx, int32_t cy, int32_t* pixels, int32_t w,
                                        int32_t color, uintptr_t* at) {
    for (int32_t j = 0; j < n; j++) {
        int32_t* const p = pixels + (cy + (s * py[j]) / 4096) * w + cx + (s * px[j]) / 4096;
        *p = color;
        at[j] = reinterpret_cast<uintptr_t>(p);
    }
    return n;
}

// The presenter's row conversion (gfx_panel_kernels.h).
void gfx_panel_row_C(const gfx_panel_format* format, const int32_t* src, int32_t n, uint8_t* dst) {
    // A copy of the format: the byte stores below could otherwise alias it, and the compiler
    // would read it again for every pixel.
    const gfx_panel_format fmt = *format;
    const gfx_panel_format* const f = &fmt;
    const int32_t bytes = f->bytes;
    for (int32_t i = 0; i < n; i++) {
        const auto w = static_cast<uint32_t>(src[i]);
        const uint32_t channel[4] = {(w >> 16) & 0xFFu, (w >> 8) & 0xFFu, w & 0xFFu, w >> 24};
        uint32_t v = 0;
        for (int c = 0; c < 4; c++) {
            if (f->length[c] != 0) {
                v |= gfx_panel_channel(channel[c], f->length[c]) << f->offset[c];
            }
        }
        for (int32_t b = 0; b < bytes; b++) {
            *dst++ = static_cast<uint8_t>(v >> (8 * b));
        }
    }
}

const gfx_kernels* gfx_kernel_set_C() {
    static constexpr gfx_kernels set = {
        .isa = gfx_isa::none,
        .fill_row = gfx_fill_row_C,
        .set_alpha_row = gfx_set_alpha_row_C,
        .fade_row = gfx_fade_row_C,
        .blend_row = gfx_alfa_line_C,
        .blend_groups = gfx_alfa_line_neon_C,
        .stretch_plan_init = gfx_stretch_plan_init_C,
        .stretch_row = gfx_stretch_row_C,
        .stretch_row_keyed = gfx_stretch_row_keyed_C,
        .plot_points = gfx_plot_points_C,
        .plot_points_inside = gfx_plot_points_inside_C,
        .panel_row = gfx_panel_row_C,
    };
    return &set;
}
