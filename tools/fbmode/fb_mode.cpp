#include "fb_mode.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "gfx_memory.h"

namespace {

// The largest width or height the program draws (its sizes are 16-bit at heart).
constexpr uint32_t MAX_SIDE = 0x7FFF;

std::string num(uint64_t v) {
    return std::to_string(v);
}

// The identification string of the device: at most 16 bytes, not always terminated.
std::string id_of(const fb_fix_screeninfo& fix) {
    return std::string(fix.id, strnlen(fix.id, sizeof fix.id));
}

const char* const VIDEO_EXAMPLE =
    "the kernel's video= parameter, for instance video=HDMI-A-1:1280x800-32 (the outputs' "
    "names are in /sys/class/drm)";

}  // namespace

fb_mode_report fb_mode_check(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix,
                             const std::string& device_name) {
    fb_mode_report r;
    r.width = static_cast<int>(var.xres);
    r.height = static_cast<int>(var.yres);
    auto problem = [&r](std::string reason, std::string fix_text) {
        r.problems.push_back({std::move(reason), std::move(fix_text)});
    };
    const std::string video = VIDEO_EXAMPLE;

    if (var.xres == 0 || var.yres == 0 || var.xres > MAX_SIDE || var.yres > MAX_SIDE) {
        problem("the resolution " + num(var.xres) + " x " + num(var.yres) +
                    " is not one the program can draw",
                "set a mode of at most " + num(MAX_SIDE) + " x " + num(MAX_SIDE) +
                    " with fbset -xres W -yres H, or with " + video);
    }
    if (fix.type != FB_TYPE_PACKED_PIXELS) {
        problem("the pixels are not packed (device type " + num(fix.type) +
                    "); the frames are packed 32-bit words",
                "fbset -depth 32 asks the driver for packed 32-bit pixels");
    }
    if (fix.visual != FB_VISUAL_TRUECOLOR && fix.visual != FB_VISUAL_DIRECTCOLOR) {
        problem("the device is not a true-colour display (visual " + num(fix.visual) + ")",
                "fbset -depth 32 asks the driver for true colour");
    }
    if (var.bits_per_pixel != 32) {
        problem("the depth is " + num(var.bits_per_pixel) + " bits per pixel; the frames have 32",
                "fbset -depth 32, or boot with a 32-bit mode in " + video);
    }
    // A line longer than the visible width (padding, or a larger virtual width) still shows
    // the frames when they are as wide as a line: their last columns lie beyond the edge.
    const uint64_t frame_line = uint64_t{var.xres} * 4;
    const uint64_t line_pixels = fix.line_length / 4;
    if (var.bits_per_pixel == 32 && fix.line_length % 4 == 0 && fix.line_length > frame_line &&
        var.xres > 0 && line_pixels <= MAX_SIDE) {
        r.width = static_cast<int>(line_pixels);
        r.note = "a line of the display is " + num(fix.line_length) + " bytes long, " +
                 num(line_pixels - var.xres) + " pixels more than the " + num(var.xres) +
                 " visible: the frames are " + num(line_pixels) + " pixels wide, their right " +
                 num(line_pixels - var.xres) + " columns beyond the screen's edge";
    } else if (fix.line_length != frame_line) {
        problem("a line of the display is " + num(fix.line_length) +
                    " bytes long, but a frame line of " + num(var.xres) + " pixels is " +
                    num(frame_line) + " bytes, and no frame width matches it",
                "choose a mode whose lines hold whole 32-bit pixels with fbset -xres W -vxres W "
                "-depth 32, or with " +
                    video);
    }
    const bool bgra = var.red.offset == 16 && var.red.length == 8 && var.green.offset == 8 &&
                      var.green.length == 8 && var.blue.offset == 0 && var.blue.length == 8;
    if (!bgra) {
        problem("the byte order is not blue, green, red, alpha: red is at bit " +
                    num(var.red.offset) + ", green at bit " + num(var.green.offset) +
                    ", blue at bit " + num(var.blue.offset) + " (the frames need 16, 8 and 0, " +
                    "8 bits each)",
                "fbset -rgba 8/16,8/8,8/0,8/24 asks the driver for that order; a driver that "
                "keeps its own cannot show the frames unchanged");
    }
    if (var.xoffset != 0 || var.yoffset != 0) {
        problem("the display is panned to (" + num(var.xoffset) + ", " + num(var.yoffset) +
                    "); the frames are written from the start of the memory",
                "pan it back: echo 0,0 > /sys/class/graphics/" + device_name + "/pan");
    }
    const uint64_t frame_bytes = uint64_t{static_cast<uint32_t>(r.width)} * 4 * var.yres;
    if (frame_bytes > static_cast<uint64_t>(GFX_MOST_BUFFER_BYTES)) {
        problem("a frame of " + num(static_cast<uint32_t>(r.width)) + " x " + num(var.yres) +
                    " is " + num(frame_bytes) + " bytes, more than the " +
                    num(GFX_MOST_BUFFER_BYTES) + " that the program's frames may have",
                "choose a smaller mode with fbset -xres W -yres H, or with " + video);
    }
    if (fix.smem_len == 0) {
        problem("the device reports no memory for its frames (a memory size of 0 bytes)",
                "a frame-buffer device reports the size of its memory: check the device, or "
                "the file that --mode was given");
    } else if (fix.smem_len < frame_bytes) {
        problem("the device memory holds " + num(fix.smem_len) + " bytes, less than a frame of " +
                    num(frame_bytes),
                "choose a smaller mode with fbset -xres W -yres H, or with " + video);
    }
    r.usable = r.problems.empty();
    if (!r.usable) {
        r.note.clear();
    }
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
    uint32_t* (*in)(fb_var_screeninfo&, fb_fix_screeninfo&);
};
struct mode_color {
    const char* name;
    fb_bitfield* (*in)(fb_var_screeninfo&);
};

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
    if (v > UINT32_MAX) {
        return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

std::string fb_mode_dump(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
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
        start = end + 1;
        ++line_number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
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
                if (slash == std::string::npos || !parse_u32(value.substr(0, slash), b.offset) ||
                    !parse_u32(value.substr(slash + 1), b.length)) {
                    return fail(name + " is not OFFSET/LENGTH");
                }
                known = true;
            }
        }
        if (!known) {
            return fail("no field is named \"" + name + "\"");
        }
    }
    return true;
}
