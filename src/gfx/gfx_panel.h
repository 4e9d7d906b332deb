// The presenter: the show on a panel whose layout is not the frames' own (16 or 24 bits per
// pixel, other channel offsets, lines longer than a row, a panel larger than the frames).
// Frames are rendered as always, into 32-bit words; presenting one converts the finished
// frame into the panel's layout (gfx_panel_kernels.h has the rounding rule) and writes it
// with one positioning and one write. A frame smaller than the panel lies in its top-left
// corner; the rest of the panel is black.
//
// Nothing here runs unless a program asks for it with gfx_panel_begin: without it
// gfx_update_frame writes the frame's own words, exactly as ever.
#pragma once

#include <linux/fb.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx_kernels.h"
#include "gfx_lib.h"

// Where one channel lies in a panel pixel: a bit offset and a length in bits.
struct gfx_panel_bits {
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The mode of a frame-buffer device as the presenter needs it: the fields of the kernel's
// fb_var_screeninfo and fb_fix_screeninfo of the same names.
struct gfx_panel_layout {
    uint32_t xres = 0;  // visible pixels across and down
    uint32_t yres = 0;
    uint32_t bits_per_pixel = 0;
    uint32_t line_length = 0;  // bytes from the start of one line to the next
    gfx_panel_bits red, green, blue, transp;
    uint32_t xoffset = 0;  // the visible area's place in the memory (panning)
    uint32_t yoffset = 0;
    uint32_t type = 0;      // FB_TYPE_PACKED_PIXELS
    uint32_t visual = 2;    // FB_VISUAL_TRUECOLOR
    uint64_t smem_len = 0;  // the device's memory in bytes; 0: not known
};

// A layout from text: name=value words separated by blanks, the names those of the fields
// above (as fbdemo-fbmode --dump prints them; its id= word is passed over), a channel given
// as OFFSET/LENGTH. xres, yres, bits_per_pixel, line_length, red, green and blue must be
// given. False, with the reason in *why, for text it cannot read.
bool gfx_panel_layout_from_text(const char* text, gfx_panel_layout* layout, std::string* why);
// The layout of a mode as the kernel reports it.
gfx_panel_layout gfx_panel_layout_of(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);
// The layout of the open frame-buffer device fd, read with FBIOGET_VSCREENINFO and
// FBIOGET_FSCREENINFO. False, with the reason, when fd is not a frame buffer.
bool gfx_panel_layout_from_device(int fd, gfx_panel_layout* layout, std::string* why);

// The largest width or height the program draws (its sizes are 16-bit at heart).
inline constexpr uint32_t GFX_PANEL_MAX_SIDE = 0x7FFF;

// Why the presenter cannot show frames on the layout (one sentence), or "" when it can:
// a depth other than 16, 24 or 32 bits per pixel, pixels that are not packed true colour, a
// colour channel missing, longer than 8 bits, beyond the pixel or overlapping another, a line
// shorter than a row, a visible area larger than the device's memory or than one buffer of
// the library, a panned display. `cause`, when given, receives what the reason is about.
enum class gfx_panel_cause : uint8_t {
    none,        // nothing: the layout is accepted
    pixels,      // the depth, the type, the visual or a channel
    resolution,  // a size the program cannot draw
    line,        // a line shorter than a row
    panned,      // the display is panned
    memory,      // the visible lines do not fit the device's memory or one buffer
};
std::string gfx_panel_refusal(const gfx_panel_layout& layout, gfx_panel_cause* cause = nullptr);
// The same for frames of width x height on that layout: "" when they fit the visible area.
std::string gfx_panel_frame_refusal(const gfx_panel_layout& layout, int32_t width, int32_t height);
// "16 bits per pixel, red at bit 11 (5 bits), green at bit 5 (6 bits), blue at bit 0
// (5 bits), lines of 2048 bytes"
std::string gfx_panel_describe(const gfx_panel_layout& layout);
// The kernels' pixel format of an accepted layout, with its kind.
gfx_panel_format gfx_panel_format_of(const gfx_panel_layout& layout);

// Presents from now on every frame of width x height written with gfx_update_frame to
// `stream` in the layout. False, with the reason, when the layout or the frame size is
// refused or the image cannot be allocated; nothing is written then.
bool gfx_panel_begin(FILE* stream, const gfx_panel_layout& layout, int32_t width, int32_t height,
                     std::string* why);
// Back to writing the frames' own words; releases the image.
void gfx_panel_end();
// Called by gfx_update_frame: when the presenter was begun for `stream`, converts the frame,
// writes it and returns true. The first frame writes every visible line of the panel (so the
// area beside and below a smaller frame is black), the others only the frame's lines.
bool gfx_panel_present(FILE* stream, const bitmap* Frame_bitmap);

// A program's own output of frames (the KMS output, the pacing to the display), asked first by
// gfx_update_frame: true when it has presented the frame itself, false to have it written as
// below. None is set unless a program sets one; null removes it.
using gfx_frame_hook = bool (*)(FILE* stream, const bitmap* Frame_bitmap);
void gfx_set_frame_hook(gfx_frame_hook hook);
// What gfx_update_frame does when no hook presents the frame: the presenter's conversion when
// it was begun for the stream, otherwise the frame's words from offset 0 in one write.
void gfx_write_frame(FILE* stream, const bitmap* Frame_bitmap);

// The conversion of a whole frame into an image whose lines are line_length bytes apart,
// through the kernels of `k` (the tests hold every set to the plain one; the benchmarks time
// it). The bytes of each line beyond the frame's row are left as they are.
void gfx_panel_convert(const gfx_kernels* k, const gfx_panel_format& f, const bitmap* frame,
                       uint8_t* image, size_t line_length);
