// The field: a fan of coloured sectors spreading up from the middle of the bottom row, and
// over it a filled regular polygon. Nothing moves; every frame is the same picture.
//
// Angles: the rays use table indices (1024 per turn), the polygon 20-bit angles (0x100000 per
// turn, table index = angle >> 10). Both take the horizontal offset from the entry three
// quarters of a turn ahead (the negated cosine), so angle 0 points left, a quarter turn up.
#include <cstdint>
#include <cstdio>

#include "demo.h"
#include "gfx_lib.h"

namespace {
// A value computed in 64 bits that the frame's size keeps inside 32 bits (see Effect_field).
inline int32_t narrow(int64_t v) {
    return static_cast<int32_t>(v);
}
}  // namespace

// 17 rays from the bottom centre, cut at the frame's edges, then a fill pass that turns every
// 0 pixel into the colour of the nearest ray (or left-column line) to its left.
//
// Slopes are in 1/4096: dy_inc is the change of y per column, dx_inc the change of x per row.
// The products with the frame's half width and height are taken in 64 bits: the slopes are
// at most about 20930 in size (no ray but the horizontal and vertical ones, whose slopes are
// 0, comes closer than about 391 pixels to either axis), so every result fits in 32 bits for
// any frame that can be allocated, while the 32-bit products could overflow on very wide
// frames. For every frame where they do not, the results are the same.
void Effect_field(bitmap* Frame_bitmap, int32_t color_offs) {
    constexpr int32_t Sectors = 17;
    constexpr int32_t num_of_lines = 16;
    constexpr int32_t ray_length = 2000;

    const int32_t screen_width = Frame_bitmap->width;
    const int32_t screen_height = Frame_bitmap->height;
    const int32_t cent_x = screen_width / 2;
    const int32_t cent_y = screen_height - 1;
    // Ray colours are pixel words: they wrap like words, so any color_offs is safe.
    uint32_t color = static_cast<uint32_t>(color_offs) + 32u;

    for (int32_t a = 0; a < Sectors; a++) {
        int32_t angle = ((a * 512) / num_of_lines) & 1023;
        int32_t y2 = cent_y - (sin_table[angle] * ray_length) / 1024;
        angle = (angle + 768) & 1023;
        int32_t x2 = cent_x + (sin_table[angle] * ray_length) / 1024;

        const int64_t delta_x = static_cast<int64_t>(x2) - cent_x;
        const int64_t delta_y = static_cast<int64_t>(y2) - cent_y;
        int64_t dx_inc = 0;
        int64_t dy_inc = 0;
        if (delta_x != 0 && delta_y != 0) {
            dy_inc = (delta_y * 4096) / delta_x;
            dx_inc = (delta_x * 4096) / delta_y;
        }

        // Side edges: slide the end along the ray back to the edge column.
        if (x2 < 0) {
            x2 = 0;
            y2 = narrow(cent_y - (static_cast<int64_t>(cent_x) * dy_inc) / 4096);
        } else if (x2 >= screen_width) {
            x2 = screen_width - 1;
            y2 = narrow(cent_y -
                        ((static_cast<int64_t>(cent_x) - (screen_width - 1)) * dy_inc) / 4096);
        }
        // Top edge. The offset is added, not subtracted: the end lands where the mirror ray
        // 16 - a meets the top row, so the colours along the top row come in reverse order.
        if (y2 < 0) {
            y2 = 0;
            x2 = narrow(cent_x + (static_cast<int64_t>(cent_y) * dx_inc) / 4096);
        }

        gfx_draw_line(Frame_bitmap, cent_x, cent_y, x2, y2, static_cast<int32_t>(color));
        // A ray that ends in the left column also colours that column from the top row down
        // to the row above its end, so the fill finds a colour at the start of every row.
        if (x2 == 0) {
            gfx_draw_line(Frame_bitmap, 0, y2, 0, 0, static_cast<int32_t>(color));
        }
        color += 7u;
    }
    gfx_fill_black_areas(Frame_bitmap);
}

// A regular polygon centred at (pos_x, pos_y), drawn as a dotted outline into a temporary
// (2 * radius + 3)-pixel square whose pixel (radius, radius) is the centre, filled row by
// row, and blended onto the frame: pixels of alpha 0 (outside the outline) leave the frame
// as it is. One line per side is printed.
//
// Views are not clipped, so the square must lie inside the frame. When it does not (the
// show's pentagon at (640, 400) with radius 200 needs a frame of at least 843 x 603), the
// polygon is skipped whole: nothing is drawn into the frame and no side line is printed,
// while the caller's fan stays as it was. The same holds when the temporary square or the
// view cannot be had; whatever was obtained is released.
void Field_polygon(bitmap* Frame_bitmap, int32_t pos_x, int32_t pos_y, int32_t radius,
                   int32_t number_of_sides, int32_t colorwithalpha) {
    const int64_t side = 2 * static_cast<int64_t>(radius) + 3;
    const int64_t left = static_cast<int64_t>(pos_x) - radius;
    const int64_t top = static_cast<int64_t>(pos_y) - radius;
    if (side <= 0 || left < 0 || top < 0 || left + side > Frame_bitmap->width ||
        top + side > Frame_bitmap->height) {
        return;
    }
    const int32_t size = static_cast<int32_t>(side);
    const int32_t cx = radius;
    const int32_t cy = radius;

    bitmap* temp_buf = gfx_create_buffer(size, size);
    bitmap* temp_frame = gfx_map_bitmap_from_buffer(Frame_bitmap, static_cast<int32_t>(left),
                                                    static_cast<int32_t>(top), size, size);
    if (temp_buf == nullptr || temp_frame == nullptr) {
        gfx_free_bitmap(temp_buf);
        gfx_free_bitmap(temp_frame);
        return;
    }

    if (number_of_sides > 0) {
        const int32_t angle_step = 0x100000 / number_of_sides;
        // The start vertex at angle 0, left of the centre; the sides run clockwise on screen.
        int32_t x1 = cx + (sin_table[768] * radius) / 1024;
        int32_t y1 = cy - (sin_table[0] * radius) / 1024;
        int32_t sin_angle = 0;
        for (int32_t a = 0; a < number_of_sides; a++) {
            // Side a ends at angle (a + 1) * angle_step; where the step was truncated the last
            // side stops a little short of the start vertex.
            sin_angle = (sin_angle + angle_step) & 0xFFFFF;
            const int32_t cos_angle = (sin_angle + 0xC0000) & 0xFFFFF;
            const int32_t y2 = cy - (sin_table[sin_angle >> 10] * radius) / 1024;
            const int32_t x2 = cx + (sin_table[cos_angle >> 10] * radius) / 1024;
            std::printf("1: x1 = %i, y1 = %i, x2 = %i, y2 = %i, a = %i\n", x1, y1, x2, y2, a);
            gfx_draw_line_dots(temp_buf, x1, y1, x2, y2, colorwithalpha);
            x1 = x2;
            y1 = y2;
        }
    }
    gfx_fill_areas(temp_buf);
    gfx_bitmap_copy_with_alpha(temp_buf, temp_frame);
    gfx_free_bitmap(temp_buf);
    gfx_free_bitmap(temp_frame);
}

// loop_cnt frames of the fan with a dark red pentagon of radius 200 at (640, 400).
void Field_Effect_1(bitmap* Frame_bitmap, FILE* Frame_Buffer, int32_t loop_cnt) {
    for (int32_t i = 0; i < loop_cnt; i++) {
        gfx_clear_buffer(Frame_bitmap, 0);
        Effect_field(Frame_bitmap, 0);
        Field_polygon(Frame_bitmap, 640, 400, 200, 5, static_cast<int32_t>(0xFF800000u));
        gfx_update_frame(Frame_Buffer, Frame_bitmap);
    }
}
