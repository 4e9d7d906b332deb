// The frame-buffer mode check of fbdemo-fbmode, on made-up modes.
#include "fb_mode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The mode of virtio-gpu's frame-buffer emulation at 1680 x 1050: exactly the frames' layout.
void good_mode(fb_var_screeninfo& var, fb_fix_screeninfo& fix) {
    var = {};
    fix = {};
    std::memcpy(fix.id, "virtio_gpudrmfb", 15);
    var.xres = var.xres_virtual = 1680;
    var.yres = var.yres_virtual = 1050;
    var.bits_per_pixel = 32;
    var.red = {16, 8, 0};
    var.green = {8, 8, 0};
    var.blue = {0, 8, 0};
    var.transp = {24, 8, 0};
    fix.type = FB_TYPE_PACKED_PIXELS;
    fix.visual = FB_VISUAL_TRUECOLOR;
    fix.line_length = 6720;
    fix.smem_len = 7056000;
}

struct ModeCase {
    const char* name;
    void (*change)(fb_var_screeninfo&, fb_fix_screeninfo&);
    const char* says;  // a piece of the first problem reported, or "" when the mode fits
    const char* fix;   // a piece of that problem's fix, or for a mode that fits of its note
    size_t count = 1;  // how many problems are reported
    int width = 1680;  // the -D width that matches the device
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

const ModeCase MODES[] = {
    {"fits", [](fb_var_screeninfo&, fb_fix_screeninfo&) {}, "", ""},
    {"depth16",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.bits_per_pixel = 16;
         f.line_length = 3360;
     },
     "the depth is 16 bits per pixel",
     "fbset -depth 32, or boot with a 32-bit mode in the "
     "kernel's video= parameter",
     2},
    // Padded lines, or a virtual width larger than the visible one: the frames are as wide as
    // a line, their last columns beyond the screen's edge.
    {"padded_lines",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) {
         f.line_length = 6784;
         f.smem_len = 6784 * 1050;
     },
     "", "6784 bytes long, 16 pixels more than the 1680 visible: the frames are 1696 pixels wide",
     0, 1696},
    {"virtual_wider",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.xres_virtual = 1920;
         f.line_length = 7680;
         f.smem_len = 7680 * 1050;
     },
     "", "the frames are 1920 pixels wide, their right 240 columns", 0, 1920},
    {"virtual_taller",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.yres_virtual = 2100;
         f.smem_len = 6720 * 2100;
     },
     "", ""},
    {"padded_beyond_the_memory",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.line_length = 6784; },
     "less than a frame of 7123200", "choose a smaller mode", 1, 1696},
    {"line_of_part_pixels", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.line_length = 6722; },
     "is 6722 bytes long, but a frame line of 1680 pixels is 6720 bytes, and no frame width",
     "fbset -xres W -vxres W -depth 32"},
    {"line_shorter_than_the_width",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.line_length = 6000; }, "is 6000 bytes long",
     "video="},
    {"rgba_order",
     [](fb_var_screeninfo& v, fb_fix_screeninfo&) {
         v.red.offset = 0;
         v.blue.offset = 16;
     },
     "red is at bit 0, green at bit 8, blue at bit 16", "fbset -rgba 8/16,8/8,8/0,8/24"},
    {"five_bit_channels", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.red.length = 5; },
     "the byte order is not blue, green, red, alpha", "fbset -rgba"},
    {"panned", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.yoffset = 1050; },
     "panned to (0, 1050)", "echo 0,0 > /sys/class/graphics/fb1/pan"},
    {"small_memory", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.smem_len = 6720 * 1000; },
     "less than a frame of 7056000", "choose a smaller mode"},
    {"palette", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.visual = FB_VISUAL_PSEUDOCOLOR; },
     "not a true-colour display", "fbset -depth 32"},
    {"planes", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.type = FB_TYPE_PLANES; },
     "the pixels are not packed", "fbset -depth 32"},
    {"no_size",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.xres = 0;
         f.line_length = 0;
         f.smem_len = 0;
     },
     "the resolution 0 x 1050", "at most 32767 x 32767", 2, 0},
    // Regression: a mode that reports no memory was once taken to hold any frame.
    {"no_memory", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.smem_len = 0; },
     "reports no memory", "reports the size of its memory"},
};

class FbMode : public testing::TestWithParam<ModeCase> {};

}  // namespace

TEST_P(FbMode, ReportsEachProblemPlainlyWithItsFix) {
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    good_mode(var, fix);
    GetParam().change(var, fix);
    const fb_mode_report r = fb_mode_check(var, fix, "fb1");
    EXPECT_EQ(r.width, GetParam().width);
    EXPECT_EQ(r.height, 1050);
    const std::string says = GetParam().says;
    const std::string fix_text = GetParam().fix;
    if (says.empty()) {
        EXPECT_TRUE(r.usable);
        EXPECT_TRUE(r.problems.empty());
        EXPECT_EQ(r.note.empty(), fix_text.empty()) << r.note;
        EXPECT_NE(r.note.find(fix_text), std::string::npos) << r.note;
    } else {
        EXPECT_FALSE(r.usable);
        EXPECT_TRUE(r.note.empty());
        ASSERT_EQ(r.problems.size(), GetParam().count) << r.problems[0].reason;
        EXPECT_NE(r.problems[0].reason.find(says), std::string::npos) << r.problems[0].reason;
        EXPECT_NE(r.problems[0].fix.find(fix_text), std::string::npos) << r.problems[0].fix;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FbMode, testing::ValuesIn(MODES),
                         [](const auto& info) { return std::string(info.param.name); });

// Regression: the largest sides the program draws, 32767 x 32767, were once answered with
// "fbdemo -D 32767 32767", a frame of 4 GiB that no 32-bit byte count holds.
TEST(FbModeSize, AFrameBeyondTwoGibibytesIsRefused) {
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    good_mode(var, fix);
    for (const uint32_t side : {uint32_t{23170}, uint32_t{23171}, uint32_t{32767}}) {
        var.xres = var.xres_virtual = var.yres = var.yres_virtual = side;
        fix.line_length = side * 4;
        fix.smem_len = UINT32_MAX;
        const fb_mode_report r = fb_mode_check(var, fix);
        EXPECT_EQ(r.usable, side == 23170) << side;
        if (side != 23170) {
            ASSERT_EQ(r.problems.size(), 1u) << side;
            EXPECT_NE(r.problems[0].reason.find("more than the 2147483647"), std::string::npos)
                << r.problems[0].reason;
        }
    }
}

// A mode written as text reads back to the same fields; text that is no mode is refused with
// the line that is wrong.
TEST(FbModeText, DumpReadsBackAndBadLinesAreNamed) {
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    good_mode(var, fix);
    var.yoffset = 7;
    var.transp = {24, 8, 0};
    const std::string text = fb_mode_dump(var, fix);
    EXPECT_EQ(text.rfind("id=virtio_gpudrmfb\nxres=1680\nyres=1050\n", 0), 0u) << text;
    fb_var_screeninfo var2;
    fb_fix_screeninfo fix2;
    std::string error;
    ASSERT_TRUE(fb_mode_parse(text, var2, fix2, error)) << error;
    EXPECT_EQ(fb_mode_dump(var2, fix2), text);
    EXPECT_EQ(fb_mode_describe(var2, fix2), fb_mode_describe(var, fix));

    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"xres=1680\nyres 1050\n", "line 2: not name=value"},
        {"# a comment\n\nwidth=1680\n", "line 3: no field is named \"width\""},
        {"xres=0x690\n", "line 1: xres is not a number of 32 bits"},
        {"xres=4294967296\n", "line 1: xres is not a number of 32 bits"},
        {"xres=-1\n", "line 1: xres is not a number of 32 bits"},
        {"red=16\n", "line 1: red is not OFFSET/LENGTH"},
        {"id=12345678901234567\n", "line 1: the id is longer than 16 bytes"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(fb_mode_parse(b.text, var2, fix2, error)) << b.text;
        EXPECT_EQ(error, b.error) << b.text;
    }
}

TEST(FbModeDescribe, NamesTheDeviceAndItsLayout) {
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    good_mode(var, fix);
    std::memset(fix.id, 'x', sizeof fix.id);  // a full-length id has no terminating zero
    EXPECT_EQ(fb_mode_describe(var, fix),
              "xxxxxxxxxxxxxxxx, 1680 x 1050, 32 bits per pixel, line length 6720 bytes, red at "
              "bit 16, green at bit 8, blue at bit 0, 7056000 bytes of memory");
}
