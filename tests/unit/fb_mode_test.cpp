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
    size_t count = 1;  // how many problems are reported
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

const ModeCase kModes[] = {
    {"fits", [](fb_var_screeninfo&, fb_fix_screeninfo&) {}, ""},
    {"depth16",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.bits_per_pixel = 16;
         f.line_length = 3360;
     },
     "the depth is 16 bits per pixel", 2},
    {"padded_lines", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.line_length = 6784; },
     "is 6784 bytes long, but a frame line of 1680 pixels is 6720 bytes (with -D 1696 1050"},
    {"rgba_order",
     [](fb_var_screeninfo& v, fb_fix_screeninfo&) {
         v.red.offset = 0;
         v.blue.offset = 16;
     },
     "red is at bit 0, green at bit 8, blue at bit 16"},
    {"five_bit_channels", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.red.length = 5; },
     "the byte order is not blue, green, red, alpha"},
    {"panned", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.yoffset = 1050; },
     "panned to (0, 1050)"},
    {"small_memory", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.smem_len = 6720 * 1000; },
     "less than a frame of 7056000"},
    {"palette", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.visual = FB_VISUAL_PSEUDOCOLOR; },
     "not a true-colour display"},
    {"planes", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.type = FB_TYPE_PLANES; },
     "the pixels are not packed"},
    {"no_size",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.xres = 0;
         f.line_length = 0;
         f.smem_len = 0;
     },
     "the resolution 0 x 1050"},
};

class FbMode : public testing::TestWithParam<ModeCase> {};

}  // namespace

TEST_P(FbMode, ReportsEachProblemPlainly) {
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    good_mode(var, fix);
    GetParam().change(var, fix);
    const fb_mode_report r = fb_mode_check(var, fix);
    EXPECT_EQ(r.width, static_cast<int>(var.xres));
    EXPECT_EQ(r.height, 1050);
    const std::string says = GetParam().says;
    if (says.empty()) {
        EXPECT_TRUE(r.usable);
        EXPECT_TRUE(r.problems.empty());
    } else {
        EXPECT_FALSE(r.usable);
        ASSERT_EQ(r.problems.size(), GetParam().count) << r.problems[0];
        EXPECT_NE(r.problems[0].find(says), std::string::npos) << r.problems[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FbMode, testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FbModeDescribe, NamesTheDeviceAndItsLayout) {
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    good_mode(var, fix);
    std::memset(fix.id, 'x', sizeof fix.id);  // a full-length id has no terminating zero
    EXPECT_EQ(fb_mode_describe(var, fix),
              "xxxxxxxxxxxxxxxx, 1680 x 1050, 32 bits per pixel, line length 6720 bytes, red at "
              "bit 16, green at bit 8, blue at bit 0, 7056000 bytes of memory");
}
