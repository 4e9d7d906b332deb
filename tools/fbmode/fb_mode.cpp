#include "fb_mode.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string num(uint64_t v) {
    return std::to_string(v);
}

// The identification string of the device: at most 16 bytes, not always terminated.
std::string id_of(const fb_fix_screeninfo& fix) {
    return std::string(fix.id, strnlen(fix.id, sizeof fix.id));
}

}  // namespace

fb_mode_report fb_mode_check(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
    fb_mode_report r;
    r.width = static_cast<int>(var.xres);
    r.height = static_cast<int>(var.yres);
    auto problem = [&r](std::string text) { r.problems.push_back(std::move(text)); };

    if (var.xres == 0 || var.yres == 0 || var.xres > 0x7FFFu || var.yres > 0x7FFFu) {
        problem("the resolution " + num(var.xres) + " x " + num(var.yres) +
                " is not one the program can draw");
    }
    if (fix.type != FB_TYPE_PACKED_PIXELS) {
        problem("the pixels are not packed (device type " + num(fix.type) +
                "); the frames are packed 32-bit words");
    }
    if (fix.visual != FB_VISUAL_TRUECOLOR && fix.visual != FB_VISUAL_DIRECTCOLOR) {
        problem("the device is not a true-colour display (visual " + num(fix.visual) + ")");
    }
    if (var.bits_per_pixel != 32) {
        problem("the depth is " + num(var.bits_per_pixel) + " bits per pixel; the frames have 32");
    }
    const uint64_t frame_line = uint64_t{var.xres} * 4;
    if (fix.line_length != frame_line) {
        std::string text = "a line of the display is " + num(fix.line_length) +
                           " bytes long, but a frame line of " + num(var.xres) + " pixels is " +
                           num(frame_line) + " bytes";
        if (var.bits_per_pixel == 32 && fix.line_length % 4 == 0 && fix.line_length > 0) {
            text += " (with -D " + num(fix.line_length / 4) + " " + num(var.yres) +
                    " the lines line up, part of each beyond the screen's edge)";
        }
        problem(text);
    }
    const bool bgra = var.red.offset == 16 && var.red.length == 8 && var.green.offset == 8 &&
                      var.green.length == 8 && var.blue.offset == 0 && var.blue.length == 8;
    if (!bgra) {
        problem("the byte order is not blue, green, red, alpha: red is at bit " +
                num(var.red.offset) + ", green at bit " + num(var.green.offset) + ", blue at bit " +
                num(var.blue.offset) + " (the frames need 16, 8 and 0, " + "8 bits each)");
    }
    if (var.xoffset != 0 || var.yoffset != 0) {
        problem("the display is panned to (" + num(var.xoffset) + ", " + num(var.yoffset) +
                "); the frames are written from the start of the memory");
    }
    const uint64_t frame_bytes = frame_line * var.yres;
    if (fix.smem_len != 0 && fix.smem_len < frame_bytes) {
        problem("the device memory holds " + num(fix.smem_len) + " bytes, less than a frame of " +
                num(frame_bytes));
    }
    r.usable = r.problems.empty();
    return r;
}

std::string fb_mode_describe(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
    return id_of(fix) + ", " + num(var.xres) + " x " + num(var.yres) + ", " +
           num(var.bits_per_pixel) + " bits per pixel, line length " + num(fix.line_length) +
           " bytes, red at bit " + num(var.red.offset) + ", green at bit " + num(var.green.offset) +
           ", blue at bit " + num(var.blue.offset) + ", " + num(fix.smem_len) + " bytes of memory";
}
