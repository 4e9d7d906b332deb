// The presenter: the panel's layout read and checked, the frame converted through the
// chosen kernels and written in one write.
#include "gfx_panel.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gfx_fast_variants.h"
#include "gfx_memory.h"

namespace {

std::string num(uint64_t v) {
    return std::to_string(v);
}

// A decimal number of 32 bits, nothing else.
bool parse_u32(std::string_view s, uint32_t* out) {
    // Ten digits are enough for 4294967295, and ten digits of any value fit the 64-bit sum, so
    // only the final range check is needed. A longer text is refused even when its extra digits
    // are leading zeros.
    if (s.empty() || s.size() > 10) {
        return false;
    }
    uint64_t v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX) {
        return false;
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

// Ties a name in the text to the layout member it fills, so that one loop parses all the plain
// numbers and another finds the missing ones.
struct number_field {
    const char* name;
    uint32_t gfx_panel_layout::*field;
    bool required;
};
// A field that is not required keeps the layout's default when the text leaves it out.
const number_field NUMBER_FIELDS[] = {
    {"xres", &gfx_panel_layout::xres, true},
    {"yres", &gfx_panel_layout::yres, true},
    {"bits_per_pixel", &gfx_panel_layout::bits_per_pixel, true},
    {"line_length", &gfx_panel_layout::line_length, true},
    {"xoffset", &gfx_panel_layout::xoffset, false},
    {"yoffset", &gfx_panel_layout::yoffset, false},
    {"type", &gfx_panel_layout::type, false},
    {"visual", &gfx_panel_layout::visual, false},
};
// The same for a channel, whose value is a pair: "red=11/5" is offset 11, length 5.
struct channel_field {
    const char* name;
    gfx_panel_bits gfx_panel_layout::*field;
    bool required;
};
const channel_field CHANNEL_FIELDS[] = {
    {"red", &gfx_panel_layout::red, true},
    {"green", &gfx_panel_layout::green, true},
    {"blue", &gfx_panel_layout::blue, true},
    {"transp", &gfx_panel_layout::transp, false},
};
// Names that fbdemo-fbmode --dump prints and the presenter has no use for.
const char* const PASSED_OVER[] = {"id", "xres_virtual", "yres_virtual"};

// Gives, for instance, "red at bit 11 (5 bits)".
std::string channel_text(const char* name, const gfx_panel_bits& b) {
    return std::string(name) + " at bit " + num(b.offset) + " (" + num(b.length) +
           (b.length == 1 ? " bit)" : " bits)");
}

// What the presenter holds between frames.
struct presenter {
    // The stream begun for, not owned here: gfx_panel_end does not close it. Null means that no
    // presentation is running.
    FILE* stream = nullptr;
    gfx_panel_format format;
    int32_t width = 0, height = 0;
    // Bytes from the start of one panel line to the next, including any padding after the pixels.
    size_t line_length = 0;
    size_t panel_bytes = 0;  // every visible line of the panel
    size_t frame_bytes = 0;  // the lines that the frame covers
    bool direct = false;     // the frames' own layout: their words are written as they are
    // Until the first converted frame is written; that one write covers the whole panel, later
    // ones only the frame's lines.
    bool first = true;
    // The converted panel image, from gfx_memory_alloc and released by gfx_panel_end; null when
    // `direct`.
    uint8_t* image = nullptr;
};
// The one presentation of the process. It has no lock, so begin, present and end must not run at
// the same time.
presenter active;

// True when the layout is the frames' own for frames `width` pixels wide: 32 bits per pixel,
// blue, green, red and the transparency in bytes 0 to 3, rows back to back. The frames' words
// are then the panel's pixels as they are. (Without a transparency channel the top byte is
// left uncovered, and so written as 0: that layout is converted.)
bool is_frame_layout(const gfx_panel_layout& l, int32_t width) {
    return l.bits_per_pixel == 32 && width > 0 && l.red.offset == 16 && l.red.length == 8 &&
           l.green.offset == 8 && l.green.length == 8 && l.blue.offset == 0 && l.blue.length == 8 &&
           l.transp.offset == 24 && l.transp.length == 8 &&
           l.line_length == static_cast<uint64_t>(width) * 4;
}

}  // namespace

// Reads words of the form name=value, separated by blanks, tabs or newlines, into a local layout.
// *layout is written only when every word was understood and every required field was given;
// otherwise *why names the first problem. A name given twice keeps its last value. This checks the
// form alone: whether the panel can be used is for gfx_panel_refusal to say.
bool gfx_panel_layout_from_text(const char* text, gfx_panel_layout* layout, std::string* why) {
    gfx_panel_layout l;
    bool given_number[std::size(NUMBER_FIELDS)] = {};
    bool given_channel[std::size(CHANNEL_FIELDS)] = {};
    // A null text reads as an empty one, which then fails for want of the first required field,
    // xres.
    const std::string_view all = text != nullptr ? text : "";
    size_t pos = 0;
    while (pos < all.size()) {
        if (all[pos] == ' ' || all[pos] == '\t' || all[pos] == '\n') {
            pos++;
            continue;
        }
        size_t end = all.find_first_of(" \t\n", pos);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        const std::string_view word = all.substr(pos, end - pos);
        // The next round starts on the separator itself and skips it; at the end of the text it
        // ends the loop.
        pos = end;
        const size_t eq = word.find('=');
        if (eq == std::string_view::npos) {
            *why = std::string(word);
            *why += " is not name=value";
            return false;
        }
        const std::string_view name = word.substr(0, eq);
        const std::string_view value = word.substr(eq + 1);
        bool known = false;
        for (size_t i = 0; i < std::size(NUMBER_FIELDS); i++) {
            if (name == NUMBER_FIELDS[i].name) {
                if (!parse_u32(value, &(l.*NUMBER_FIELDS[i].field))) {
                    *why = std::string(name) + " is not a number of 32 bits";
                    return false;
                }
                given_number[i] = known = true;
            }
        }
        for (size_t i = 0; i < std::size(CHANNEL_FIELDS); i++) {
            if (name == CHANNEL_FIELDS[i].name) {
                gfx_panel_bits& b = l.*CHANNEL_FIELDS[i].field;
                const size_t slash = value.find('/');
                // The tests run left to right, so without a slash nothing is cut out of the value.
                // A bad length can leave the offset already stored, but only in the local layout.
                if (slash == std::string_view::npos ||
                    !parse_u32(value.substr(0, slash), &b.offset) ||
                    !parse_u32(value.substr(slash + 1), &b.length)) {
                    *why = std::string(name) + " is not OFFSET/LENGTH";
                    return false;
                }
                given_channel[i] = known = true;
            }
        }
        // Optional, and so not asked for below. A value of 0 means to gfx_panel_refusal that the
        // size of the memory is not known.
        if (name == "smem_len") {
            uint32_t v = 0;
            if (!parse_u32(value, &v)) {
                *why = "smem_len is not a number of 32 bits";
                return false;
            }
            l.smem_len = v;
            known = true;
        }
        for (const char* passed : PASSED_OVER) {
            // The values of these names are not looked at, so text such as an id need not be a
            // number.
            known = known || name == passed;
        }
        // An unknown name is an error rather than skipped, so a misspelt optional field does not
        // silently keep its default.
        if (!known) {
            *why = std::string(name);
            *why += " is not a field of a mode";
            return false;
        }
    }
    for (size_t i = 0; i < std::size(NUMBER_FIELDS); i++) {
        if (NUMBER_FIELDS[i].required && !given_number[i]) {
            *why = std::string(NUMBER_FIELDS[i].name) + " is not given";
            return false;
        }
    }
    for (size_t i = 0; i < std::size(CHANNEL_FIELDS); i++) {
        if (CHANNEL_FIELDS[i].required && !given_channel[i]) {
            *why = std::string(CHANNEL_FIELDS[i].name) + " is not given";
            return false;
        }
    }
    *layout = l;
    return true;
}

// Collects the fields that the presenter uses from the two structures of the Linux framebuffer
// interface: geometry, channels and panning from the variable one, line length, type, visual and
// memory size from the fixed one. Nothing is checked here.
gfx_panel_layout gfx_panel_layout_of(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix) {
    gfx_panel_layout l;
    l.xres = var.xres;
    l.yres = var.yres;
    l.bits_per_pixel = var.bits_per_pixel;
    l.line_length = fix.line_length;
    l.red = {var.red.offset, var.red.length};
    l.green = {var.green.offset, var.green.length};
    l.blue = {var.blue.offset, var.blue.length};
    l.transp = {var.transp.offset, var.transp.length};
    l.xoffset = var.xoffset;
    l.yoffset = var.yoffset;
    l.type = fix.type;
    l.visual = fix.visual;
    l.smem_len = fix.smem_len;
    return l;
}

bool gfx_panel_layout_from_device(int fd, gfx_panel_layout* layout, std::string* why) {
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    // The second request is not made when the first fails, so errno belongs to the one that
    // failed.
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
        *why = std::string("its mode cannot be read: ") + std::strerror(errno);
        return false;
    }
    *layout = gfx_panel_layout_of(var, fix);
    return true;
}

// Returns the reason why the layout cannot be presented, or an empty text when it can. The checks
// go from the pixel format to the geometry to the memory, and the first that fails gives both text
// and cause. Later code leans on them: gfx_panel_format_of on channels that do not overlap,
// gfx_panel_begin on sizes that one buffer can hold.
std::string gfx_panel_refusal(const gfx_panel_layout& l, gfx_panel_cause* cause) {
    // Sets the cause, when the caller wants it, together with each returned text, so that the two
    // cannot disagree.
    const auto refused = [cause](gfx_panel_cause what, std::string text) {
        if (cause != nullptr) {
            *cause = what;
        }
        return text;
    };
    const uint32_t bpp = l.bits_per_pixel;
    if (bpp != 16 && bpp != 24 && bpp != 32) {
        return refused(gfx_panel_cause::pixels,
                       "the depth is " + num(bpp) +
                           " bits per pixel; the show is presented at 16, 24 or 32 bits per pixel");
    }
    if (l.type != FB_TYPE_PACKED_PIXELS) {
        return refused(gfx_panel_cause::pixels,
                       "the pixels are not packed (device type " + num(l.type) + ")");
    }
    if (l.visual != FB_VISUAL_TRUECOLOR && l.visual != FB_VISUAL_DIRECTCOLOR) {
        return refused(gfx_panel_cause::pixels,
                       "the device is not a true-colour display (visual " + num(l.visual) + ")");
    }
    // Index 3 is transparency here and in gfx_panel_format_of.
    const gfx_panel_bits* channels[4] = {&l.red, &l.green, &l.blue, &l.transp};
    const char* names[4] = {"red", "green", "blue", "transparency"};
    // The bits of a pixel that the channels looked at so far have taken.
    uint64_t covered = 0;
    for (int c = 0; c < 4; c++) {
        const gfx_panel_bits& b = *channels[c];
        // Only transparency may be absent; a missing colour is refused just below.
        if (b.length == 0 && c == 3) {
            continue;
        }
        if (b.length == 0 || b.length > 8) {
            return refused(gfx_panel_cause::pixels, "the " + std::string(names[c]) +
                                                        " channel has " + num(b.length) +
                                                        " bits; the presenter takes 1 to 8");
        }
        // Added in 64 bits, so a huge offset cannot wrap round to a small sum. Past this test the
        // offset is below 32, which the shift below needs.
        if (uint64_t{b.offset} + b.length > bpp) {
            return refused(gfx_panel_cause::pixels,
                           "the " + std::string(names[c]) + " channel, " + num(b.length) +
                               " bits at bit " + num(b.offset) + ", lies beyond a pixel of " +
                               num(bpp) + " bits");
        }
        // `length` ones moved up to the offset: 6 bits at bit 5 give 0x3F << 5 = 0x7E0.
        const uint64_t bits = ((uint64_t{1} << b.length) - 1) << b.offset;
        if ((covered & bits) != 0) {
            return refused(gfx_panel_cause::pixels,
                           "the " + std::string(names[c]) + " channel overlaps another channel");
        }
        covered |= bits;
    }
    if (l.xres == 0 || l.yres == 0 || l.xres > GFX_PANEL_MAX_SIDE || l.yres > GFX_PANEL_MAX_SIDE) {
        return refused(gfx_panel_cause::resolution, "the resolution " + num(l.xres) + " x " +
                                                        num(l.yres) +
                                                        " is not one the program can draw");
    }
    // The least a line can be: 800 pixels at 24 bits need 800 * 3 = 2400 bytes. A longer line is
    // accepted, and the rest of it is padding.
    const uint64_t row = uint64_t{l.xres} * (bpp / 8);
    if (l.line_length < row) {
        return refused(gfx_panel_cause::line, "a line of the display is " + num(l.line_length) +
                                                  " bytes long, shorter than a row of " +
                                                  num(l.xres) + " pixels (" + num(row) + " bytes)");
    }
    // Writing begins at byte 0, which on a panned display is not the top-left visible pixel.
    if (l.xoffset != 0 || l.yoffset != 0) {
        return refused(gfx_panel_cause::panned,
                       "the display is panned to (" + num(l.xoffset) + ", " + num(l.yoffset) +
                           "); the frames are written from the start of the memory");
    }
    // Two 32-bit factors multiplied in 64 bits, so the product cannot overflow before it is
    // compared.
    const uint64_t visible = uint64_t{l.line_length} * l.yres;
    if (l.smem_len != 0 && visible > l.smem_len) {
        return refused(gfx_panel_cause::memory, "the visible lines take " + num(visible) +
                                                    " bytes, more than the device's memory of " +
                                                    num(l.smem_len));
    }
    // A layout given as text says nothing of the device's memory; the image of its lines must
    // still be one buffer the library can hold (and address, on a 32-bit board).
    if (l.smem_len == 0 && visible > static_cast<uint64_t>(GFX_MOST_BUFFER_BYTES)) {
        return refused(gfx_panel_cause::memory,
                       "the visible lines take " + num(visible) +
                           " bytes, more than one buffer of " +
                           num(static_cast<uint64_t>(GFX_MOST_BUFFER_BYTES)) + " bytes");
    }
    // The cause is set on success too, so a caller need not clear it beforehand.
    return refused(gfx_panel_cause::none, "");
}

// A frame may be smaller than the panel but not larger; an empty text means that it fits. The
// signs are tested first, so the casts to unsigned see positive numbers only.
std::string gfx_panel_frame_refusal(const gfx_panel_layout& l, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > l.xres ||
        static_cast<uint32_t>(height) > l.yres) {
        return "frames of " + std::to_string(width) + " x " + std::to_string(height) +
               " do not fit the panel's " + num(l.xres) + " x " + num(l.yres);
    }
    return "";
}

std::string gfx_panel_describe(const gfx_panel_layout& l) {
    std::string text = num(l.bits_per_pixel) + " bits per pixel, " + channel_text("red", l.red) +
                       ", " + channel_text("green", l.green) + ", " + channel_text("blue", l.blue);
    if (l.transp.length != 0) {
        text += ", " + channel_text("transparency", l.transp);
    }
    return text + ", lines of " + num(l.line_length) + " bytes";
}

// Turns a layout that gfx_panel_refusal accepts into what the kernels work from: bytes per pixel,
// the place of each channel, and a kind for the common arrangements. A layout that matches none of
// them keeps the kind that the format starts with, and its offsets and lengths still describe it
// in full.
gfx_panel_format gfx_panel_format_of(const gfx_panel_layout& l) {
    gfx_panel_format f;
    f.bytes = static_cast<int32_t>(l.bits_per_pixel / 8);
    const gfx_panel_bits* channels[4] = {&l.red, &l.green, &l.blue, &l.transp};
    for (int c = 0; c < 4; c++) {
        // An absent channel gets offset 0, whatever the device reported for it.
        f.offset[c] = channels[c]->length != 0 ? channels[c]->offset : 0;
        f.length[c] = channels[c]->length;
    }
    // Whether channel c (0 red, 1 green, 2 blue, 3 transparency) has just this offset and length.
    const auto at = [&](int c, uint32_t offset, uint32_t length) {
        return f.offset[c] == offset && f.length[c] == length;
    };
    const bool no_alpha = f.length[3] == 0;
    // Green lies in the middle of both orders, so it is tested once and the ends tell them apart:
    // red at bit 11 and blue at 0 is rgb565, the reverse bgr565.
    if (f.bytes == 2 && no_alpha && at(1, 5, 6)) {
        if (at(0, 11, 5) && at(2, 0, 5)) {
            f.kind = gfx_panel_kind::rgb565;
        } else if (at(0, 0, 5) && at(2, 11, 5)) {
            f.kind = gfx_panel_kind::bgr565;
        }
    } else if (f.bytes == 3 && no_alpha && at(1, 8, 8)) {
        if (at(0, 16, 8) && at(2, 0, 8)) {
            f.kind = gfx_panel_kind::rgb888;
        } else if (at(0, 0, 8) && at(2, 16, 8)) {
            f.kind = gfx_panel_kind::bgr888;
        }
    } else if (f.bytes == 4) {
        // Whole bytes, all different (the check refuses overlaps); the fourth byte is the one
        // that red, green and blue leave, and transparency is either there, 8 bits, or none.
        bool bytes = true;
        for (int c = 0; c < 3; c++) {
            bytes = bytes && f.length[c] == 8 && f.offset[c] % 8 == 0;
        }
        // Byte numbers 0 to 3 add up to 6, so taking away the three used leaves the fourth: red
        // 16, green 8, blue 0 give 6 - 24 / 8 = 3, and transparency must then start at bit 24. The
        // result means something only when `bytes` holds, which is why that is tested first.
        const uint32_t spare = 6 - (f.offset[0] + f.offset[1] + f.offset[2]) / 8;
        if (bytes && (no_alpha || at(3, spare * 8, 8))) {
            f.kind = gfx_panel_kind::bytes8888;
        }
    }
    return f;
}

// Converts the frame into the top left of the image through the row kernel of `k`. The image must
// have room for `line_length` bytes for each of the frame's rows.
void gfx_panel_convert(const gfx_kernels* k, const gfx_panel_format& f, const bitmap* frame,
                       uint8_t* image, size_t line_length) {
    const auto row = k->panel_row;
    const int32_t w = frame->width;
    const intptr_t stride = frame->buffer_width;
    // Rows back to back on both sides are one run (a frame is at most 32767 x 32767).
    if (stride == w && line_length == static_cast<size_t>(w) * static_cast<size_t>(f.bytes)) {
        // One call for all the pixels. The count fits a signed 32-bit value: 32767 * 32767 is
        // 1073676289.
        row(&f, frame->pBitmap, w * frame->height, image);
        return;
    }
    for (int32_t y = 0; y < frame->height; y++) {
        // Source and image step by their own strides. With 100 pixels of 2 bytes and lines of 256
        // bytes, row 3 starts at byte 768 and 56 bytes follow each row's pixels.
        row(&f, frame->pBitmap + y * stride, w, image + static_cast<size_t>(y) * line_length);
    }
}

// Must succeed before gfx_panel_present takes frames for this stream. It checks the layout and
// then the frame size, works out the sizes in bytes and allocates the image when frames need
// converting. On failure *why holds the reason and no presentation is running.
bool gfx_panel_begin(FILE* stream, const gfx_panel_layout& layout, int32_t width, int32_t height,
                     std::string* why) {
    // Releases the image of an earlier presentation first, so it is not leaked and its bytes count
    // as available again for the new one.
    gfx_panel_end();
    std::string refusal = gfx_panel_refusal(layout);
    if (refusal.empty()) {
        refusal = gfx_panel_frame_refusal(layout, width, height);
    }
    if (!refusal.empty()) {
        *why = refusal;
        return false;
    }
    // Built aside and copied to `active` only when complete, so a failed allocation leaves nothing
    // half set up.
    presenter p;
    p.stream = stream;
    p.format = gfx_panel_format_of(layout);
    p.width = width;
    p.height = height;
    p.line_length = layout.line_length;
    // Cannot overflow size_t: the refusal check has bounded the visible lines by the device's
    // 32-bit memory size or by the largest buffer.
    p.panel_bytes = p.line_length * layout.yres;
    p.frame_bytes = p.line_length * static_cast<size_t>(height);
    // The frames' own layout on a panel of exactly their size: their words go as they are.
    p.direct = is_frame_layout(layout, width) && static_cast<uint32_t>(height) == layout.yres;
    if (!p.direct) {
        // Zeroed, because conversion fills only the frame's pixels: padding and the parts of the
        // panel outside the frame are written as 0.
        if ((p.image = static_cast<uint8_t*>(gfx_memory_alloc(p.panel_bytes, true))) == nullptr) {
            *why =
                "there is no memory for an image of the panel (" + num(p.panel_bytes) + " bytes)";
            return false;
        }
    }
    // The image pointer goes along with the copy; from here gfx_panel_end is what releases it.
    active = p;
    return true;
}

// May be called when nothing is running: freeing null does nothing. Afterwards the stream is null,
// so gfx_panel_present turns every frame down until the next begin.
void gfx_panel_end() {
    gfx_memory_free(active.image);
    active = presenter{};
}

// False means that this stream has no presentation and nothing was done with the frame. True means
// that the frame was dealt with, which includes one dropped for its size; it does not report
// whether the write succeeded.
bool gfx_panel_present(FILE* stream, const bitmap* Frame_bitmap) {
    if (active.stream == nullptr || stream != active.stream) {
        return false;
    }
    // A frame of another size than the one begun for is not the show's: it is not written.
    if (Frame_bitmap->width != active.width || Frame_bitmap->height != active.height) {
        return true;
    }
    // Every frame overwrites the last from the start of the device; without the seek the second
    // would follow the first.
    std::fseek(stream, 0, SEEK_SET);
    if (active.direct) {
        // In this case panel_bytes is just the frame's own size, width * 4 * height: 800 x 480
        // gives 1536000 bytes.
        std::fwrite(Frame_bitmap->pBitmap, 1, active.panel_bytes, stream);
        return true;
    }
    // Null when vector code is off or not built; the plain kernels then do the conversion.
    const gfx_kernels* k = gfx_kernel_table().chosen;
    gfx_panel_convert(k != nullptr ? k : gfx_kernels_for(gfx_isa::none), active.format,
                      Frame_bitmap, active.image, active.line_length);
    // The first write also clears the lines below the frame. With lines of 1600 bytes, a panel of
    // 480 lines and a frame of 400, it takes 768000 bytes and each later one 640000, as the lower
    // lines do not change.
    std::fwrite(active.image, 1, active.first ? active.panel_bytes : active.frame_bytes, stream);
    active.first = false;
    return true;
}
