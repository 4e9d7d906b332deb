/*
 * Judges whether a frame-buffer mode can show the program's frames, and turns modes into text and
 * back. The check takes the panel code's refusal first, adds limits on frame size and device
 * memory, and ends either in a usable report or in one problem with a fix suited to the driver.
 * Writing and reading the text go through the same two constant tables of fields, so both use the
 * same names. Nothing is kept between calls.
 */
#include "fb_mode.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "gfx_memory.h"
#include "gfx_panel.h"

namespace {

std::string num(uint64_t v) {
    return std::to_string(v);
}

// The identification string of the device: at most 16 bytes, not always terminated.
std::string id_of(const fb_fix_screeninfo& fix) {
    // strnlen stops at the array's size, so an id that fills all of its bytes without a zero is
    // not read past its end.
    return std::string(fix.id, strnlen(fix.id, sizeof fix.id));
}

// The mode as the program's frames are: 32-bit words, blue, green, red in the low three
// bytes, a line exactly a row long.
bool frames_as_they_are(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
    // A padded line counts as different: at 1280 pixels the line must be 5120 bytes, and 5184
    // makes this false. The product is taken in 64 bits so that a huge xres cannot wrap round to a
    // matching length.
    return fix.type == FB_TYPE_PACKED_PIXELS &&
           (fix.visual == FB_VISUAL_TRUECOLOR || fix.visual == FB_VISUAL_DIRECTCOLOR) &&
           var.bits_per_pixel == 32 && var.red.offset == 16 && var.red.length == 8 &&
           var.green.offset == 8 && var.green.length == 8 && var.blue.offset == 0 &&
           var.blue.length == 8 && uint64_t{fix.line_length} == uint64_t{var.xres} * 4;
}

// How to ask for another mode on this kind of driver. A DRM driver's emulation takes its
// mode from the kernel's command line when it is set up and refuses a deeper one from fbset
// (it cannot grow the memory it allocated); other drivers take fbset's.
std::string new_mode_fix(const fb_driver& driver, const std::string& size,
                         const std::string& depth) {
    if (driver.drm) {
        // The first output stands in the suggested option, as in video=HDMI-A-1:1280x800-32; with
        // none known, the placeholder OUTPUT stays and the text says where to find the names.
        const std::string output = driver.outputs.empty() ? "OUTPUT" : driver.outputs.front();
        std::string names = "the outputs' names are in /sys/class/drm";
        if (!driver.outputs.empty()) {
            names = "this board's outputs: ";
            for (size_t i = 0; i < driver.outputs.size(); i++) {
                names += (i ? ", " : "") + driver.outputs[i];
            }
        }
        return "boot with video=" + output + ":" + size + "-" + depth +
               " on the kernel's command line (" + names + ")";
    }
    // The size is split at its x: "1280x800" with depth "32" gives "fbset -depth 32 -xres 1280
    // -yres 800". A size without an x leaves the resolution out of the command.
    return "fbset -depth " + depth +
           (size.find('x') != std::string::npos ? " -xres " + size.substr(0, size.find('x')) +
                                                      " -yres " + size.substr(size.find('x') + 1)
                                                : "");
}

}  // namespace

// Runs its checks in order and stops at the first that fails, so a report holds at most one
// problem. An empty refusal means that no objection has been found so far.
fb_mode_report fb_mode_check(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix,
                             const std::string& device_name, const fb_driver& driver) {
    fb_mode_report r;
    r.width = static_cast<int>(var.xres);
    r.height = static_cast<int>(var.yres);
    const gfx_panel_layout layout = gfx_panel_layout_of(var, fix);
    gfx_panel_cause cause = gfx_panel_cause::none;
    std::string refusal = gfx_panel_refusal(layout, &cause);
    // What the program's own frame and a device's report must be, whatever the layout.
    const uint64_t frame_bytes = uint64_t{var.xres} * 4 * var.yres;
    // Looked at only when the layout was accepted, so an earlier refusal keeps its own cause. The
    // size counts four bytes a pixel whatever the device's depth: 1280 x 800 is 4096000 bytes even
    // on a 16-bit screen.
    if (refusal.empty() && frame_bytes > static_cast<uint64_t>(GFX_MOST_BUFFER_BYTES)) {
        cause = gfx_panel_cause::memory;
        refusal = "a frame of " + num(var.xres) + " x " + num(var.yres) + " is " +
                  num(frame_bytes) + " bytes, more than the " + num(GFX_MOST_BUFFER_BYTES) +
                  " that the program's frames may have";
    }
    // Returns before the switch below, since choosing another mode would not answer a reported
    // size of 0.
    if (refusal.empty() && fix.smem_len == 0) {
        r.problems.push_back(
            {"the device reports no memory for its frames (a memory size of 0 bytes)",
             "a frame-buffer device reports the size of its memory: check the device, or the "
             "file that --mode was given"});
        return r;
    }
    if (refusal.empty()) {
        r.usable = true;
        // A mode that differs from the program's frames is still usable; it only needs the
        // conversion that the note describes.
        r.presenter = !frames_as_they_are(var, fix);
        if (r.presenter) {
            r.note = "the frames are converted as they are presented, into " +
                     gfx_panel_describe(layout);
        }
        return r;
    }
    // One reason for the one cause, with a fix for that cause that works on this kind of
    // driver.
    std::string fix_text;
    switch (cause) {
        case gfx_panel_cause::panned:
            fix_text = "pan it back: echo 0,0 > /sys/class/graphics/" + device_name + "/pan";
            break;
        case gfx_panel_cause::resolution:
            fix_text = "choose a mode of at most " + num(GFX_PANEL_MAX_SIDE) + " x " +
                       num(GFX_PANEL_MAX_SIDE) + ": " + new_mode_fix(driver, "1280x800", "32");
            break;
        // The present depth is kept, because a deeper mode would need more memory for the same
        // size.
        case gfx_panel_cause::memory:
            fix_text = "choose a smaller mode: " +
                       new_mode_fix(driver, "1280x800", num(var.bits_per_pixel));
            break;
        default:
            // A depth, a pixel type or channels that the presenter cannot convert into, or a line
            // shorter than a row: a mode of 32 bits per pixel is one that every driver offers.
            fix_text = new_mode_fix(driver, num(var.xres) + "x" + num(var.yres), "32");
            // The other depths are offered only beside the fbset command, not beside the kernel
            // option.
            if (!driver.drm) {
                fix_text += " (or 16, or 24)";
            }
    }
    r.problems.push_back({refusal, fix_text});
    return r;
}

std::string fb_mode_describe(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
    return id_of(fix) + ", " + num(var.xres) + " x " + num(var.yres) + ", " +
           num(var.bits_per_pixel) + " bits per pixel, line length " + num(fix.line_length) +
           " bytes, red at bit " + num(var.red.offset) + ", green at bit " + num(var.green.offset) +
           ", blue at bit " + num(var.blue.offset) + ", " + num(fix.smem_len) + " bytes of memory";
}

namespace {

// The fields of a mode as text: a name, and where its number lives.
struct mode_field {
    const char* name;
    // Takes both structures, so that one table can hold fields of either. The pointer leads into
    // the caller's structure, and parsing writes through it.
    uint32_t* (*in)(fb_var_screeninfo&, fb_fix_screeninfo&);
};
struct mode_color {
    const char* name;
    fb_bitfield* (*in)(fb_var_screeninfo&);
};

// The order here is the order of the lines written; reading accepts any order. A field added here
// is both written and read.
const mode_field FIELDS[] = {
    {"xres", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { return &v.xres; }},
    {"yres", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { return &v.yres; }},
    {"xres_virtual", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { return &v.xres_virtual; }},
    {"yres_virtual", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { return &v.yres_virtual; }},
    {"xoffset", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { return &v.xoffset; }},
    {"yoffset", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { return &v.yoffset; }},
    {"bits_per_pixel", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { return &v.bits_per_pixel; }},
    {"type", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { return &f.type; }},
    {"visual", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { return &f.visual; }},
    {"line_length", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { return &f.line_length; }},
    {"smem_len", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { return &f.smem_len; }},
};
const mode_color COLORS[] = {
    {"red", [](fb_var_screeninfo& v) { return &v.red; }},
    {"green", [](fb_var_screeninfo& v) { return &v.green; }},
    {"blue", [](fb_var_screeninfo& v) { return &v.blue; }},
    {"transp", [](fb_var_screeninfo& v) { return &v.transp; }},
};

// A decimal number of 32 bits, nothing else.
bool parse_u32(const std::string& s, uint32_t& out) {
    // Ten digits are enough for 4294967295, and the limit keeps the 64-bit sum from overflowing.
    // Longer text is refused even if it only has leading zeros.
    if (s.empty() || s.size() > 10) {
        return false;
    }
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // 4294967296 also has ten digits and is stopped only here. On failure out keeps its old value.
    if (v > UINT32_MAX) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

std::string fb_mode_dump(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
    // Copies, because the tables' functions take references that are not const.
    fb_var_screeninfo v = var;
    fb_fix_screeninfo f = fix;
    std::string text = "id=" + id_of(fix) + "\n";
    for (const auto& field : FIELDS) {
        text += std::string(field.name) + "=" + num(*field.in(v, f)) + "\n";
    }
    for (const auto& color : COLORS) {
        const fb_bitfield& b = *color.in(v);
        text += std::string(color.name) + "=" + num(b.offset) + "/" + num(b.length) + "\n";
    }
    return text;
}

// Fields that the text leaves out stay 0, and a repeated name takes its last value. On failure var
// and fix keep what was read up to then, so they are meaningful only when this returns true.
bool fb_mode_parse(const std::string& text, fb_var_screeninfo& var, fb_fix_screeninfo& fix,
                   std::string& error) {
    var = {};
    fix = {};
    size_t start = 0;
    int line_number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        // Without a final newline this is one past the text's size, which ends the loop.
        start = end + 1;
        ++line_number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Only the first = separates, so an id may itself contain one.
        const size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        // Returns false so that a caller can set the error and leave in one statement.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(line_number) + ": " + why;
            return false;
        };
        if (eq == std::string::npos) {
            return fail("not name=value");
        }
        bool known = false;
        if (name == "id") {
            if (value.size() > sizeof fix.id) {
                return fail("the id is longer than " + num(sizeof fix.id) + " bytes");
            }
            // Clearing first removes the tail of a longer id from an earlier line. An id that
            // fills the whole array is stored without a terminator.
            std::memset(fix.id, 0, sizeof fix.id);
            std::memcpy(fix.id, value.data(), value.size());
            known = true;
        }
        for (const auto& field : FIELDS) {
            if (name == field.name) {
                if (!parse_u32(value, *field.in(var, fix))) {
                    return fail(name + " is not a number of 32 bits");
                }
                known = true;
            }
        }
        for (const auto& color : COLORS) {
            if (name == color.name) {
                const size_t slash = value.find('/');
                fb_bitfield& b = *color.in(var);
                // "16/8" gives offset 16 and length 8. An empty part on either side of the slash
                // is refused by parse_u32.
                if (slash == std::string::npos || !parse_u32(value.substr(0, slash), b.offset) ||
                    !parse_u32(value.substr(slash + 1), b.length)) {
                    return fail(name + " is not OFFSET/LENGTH");
                }
                known = true;
            }
        }
        // An unknown name is an error, so a misspelt field does not pass unnoticed as 0.
        if (!known) {
            return fail("no field is named \"" + name + "\"");
        }
    }
    return true;
}
