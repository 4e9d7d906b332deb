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

// How a case's mode is shown: as the frames are, through the presenter, or not at all.
enum class Shown { as_is, presenter, refused };

struct ModeCase {
    const char* name;
    void (*change)(fb_var_screeninfo&, fb_fix_screeninfo&);
    Shown shown;
    const char* says;  // refused: a piece of the one reason; presenter: a piece of the note
    const char* fix;   // refused: a piece of its fix
    bool drm = false;  // the device is a DRM driver's emulation, with outputs HDMI-A-1, DSI-1
    int width = 1680;  // the -D width that matches the device
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

void rgb565(fb_var_screeninfo& v, fb_fix_screeninfo& f) {
    v.bits_per_pixel = 16;
    v.red = {11, 5, 0};
    v.green = {5, 6, 0};
    v.blue = {0, 5, 0};
    v.transp = {0, 0, 0};
    f.line_length = 3360;
}

const ModeCase MODES[] = {
    {"fits", [](fb_var_screeninfo&, fb_fix_screeninfo&) {}, Shown::as_is, "", ""},
    {"virtual_taller",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.yres_virtual = 2100;
         f.smem_len = 6720 * 2100;
     },
     Shown::as_is, "", ""},
    // What the presenter converts into: the show at the visible size, whatever the layout.
    {"rgb565", rgb565, Shown::presenter,
     "16 bits per pixel, red at bit 11 (5 bits), green at bit 5 (6 bits), blue at bit 0 (5 bits), "
     "lines of 3360 bytes",
     ""},
    {"bgr565",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         rgb565(v, f);
         v.red.offset = 0;
         v.blue.offset = 11;
     },
     Shown::presenter, "red at bit 0 (5 bits)", ""},
    {"rgb555_in_16_bits",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         rgb565(v, f);
         v.red = {10, 5, 0};
         v.green = {5, 5, 0};
     },
     Shown::presenter, "green at bit 5 (5 bits)", ""},
    {"depth24",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.bits_per_pixel = 24;
         v.transp = {0, 0, 0};
         f.line_length = 5040;
     },
     Shown::presenter, "24 bits per pixel", ""},
    {"red_and_blue_swapped",
     [](fb_var_screeninfo& v, fb_fix_screeninfo&) {
         v.red.offset = 0;
         v.blue.offset = 16;
     },
     Shown::presenter, "red at bit 0 (8 bits), green at bit 8 (8 bits), blue at bit 16", ""},
    {"five_bit_red_in_32_bits", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.red.length = 5; },
     Shown::presenter, "red at bit 16 (5 bits)", ""},
    {"padded_lines",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) {
         f.line_length = 6784;
         f.smem_len = 6784 * 1050;
     },
     Shown::presenter, "lines of 6784 bytes", ""},
    {"line_of_part_pixels",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) {
         f.line_length = 6722;
         f.smem_len = 6722 * 1050;
     },
     Shown::presenter, "lines of 6722 bytes", ""},
    {"virtual_wider",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.xres_virtual = 1920;
         f.line_length = 7680;
         f.smem_len = 7680 * 1050;
     },
     Shown::presenter, "lines of 7680 bytes", ""},
    // What it cannot: one reason for each cause, and a fix for that kind of driver.
    {"palette_on_drm",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.bits_per_pixel = 8;
         f.visual = FB_VISUAL_PSEUDOCOLOR;
         f.line_length = 1680;
     },
     Shown::refused, "the depth is 8 bits per pixel",
     "boot with video=HDMI-A-1:1680x1050-32 on the kernel's command line (this board's outputs: "
     "HDMI-A-1, DSI-1)",
     true},
    {"depth15_on_fbdev",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         rgb565(v, f);
         v.bits_per_pixel = 15;
     },
     Shown::refused, "the depth is 15 bits per pixel", "fbset -depth 32 -xres 1680 -yres 1050"},
    {"depth12", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.bits_per_pixel = 12; },
     Shown::refused, "the depth is 12 bits per pixel", "(or 16, or 24)"},
    {"palette_at_32_bits",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.visual = FB_VISUAL_PSEUDOCOLOR; },
     Shown::refused, "not a true-colour display", "fbset -depth 32"},
    {"planes", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.type = FB_TYPE_PLANES; },
     Shown::refused, "the pixels are not packed", "fbset -depth 32"},
    {"channels_overlap", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.red.offset = 4; },
     Shown::refused, "the green channel overlaps another channel", "fbset -depth 32"},
    {"channel_beyond_the_pixel",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         rgb565(v, f);
         v.red.offset = 12;
     },
     Shown::refused, "the red channel, 5 bits at bit 12, lies beyond a pixel of 16 bits",
     "video=HDMI-A-1:1680x1050-32", true},
    {"channel_too_long", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.green.length = 10; },
     Shown::refused, "the green channel has 10 bits", "fbset"},
    {"no_blue", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.blue.length = 0; }, Shown::refused,
     "the blue channel has 0 bits", "fbset"},
    {"line_shorter_than_a_row",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.line_length = 6000; }, Shown::refused,
     "6000 bytes long, shorter than a row of 1680 pixels (6720 bytes)", "video=", true},
    {"padded_beyond_the_memory",
     [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.line_length = 6784; }, Shown::refused,
     "the visible lines take 7123200 bytes, more than the device's memory of 7056000",
     "choose a smaller mode"},
    {"small_memory", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.smem_len = 6720 * 1000; },
     Shown::refused, "more than the device's memory of 6720000", "choose a smaller mode"},
    {"panned", [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.yoffset = 1050; }, Shown::refused,
     "panned to (0, 1050)", "echo 0,0 > /sys/class/graphics/fb1/pan"},
    {"no_size",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.xres = 0;
         f.line_length = 0;
         f.smem_len = 0;
     },
     Shown::refused, "the resolution 0 x 1050", "at most 32767 x 32767", false, 0},
    // Regression: the fix was once chosen apart from the reason, panning first, so that a
    // panned mode of a depth the presenter cannot show was told to pan back.
    {"panned_and_too_shallow",
     [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
         v.bits_per_pixel = 8;
         v.yoffset = 1050;
         f.line_length = 1680;
     },
     Shown::refused, "the depth is 8 bits per pixel", "fbset -depth 32 -xres 1680 -yres 1050"},
    // Regression: a mode that reports no memory was once taken to hold any frame.
    {"no_memory", [](fb_var_screeninfo&, fb_fix_screeninfo& f) { f.smem_len = 0; }, Shown::refused,
     "reports no memory", "reports the size of its memory"},
};

class FbMode : public testing::TestWithParam<ModeCase> {};

}  // namespace

TEST_P(FbMode, ReportsEachCausePlainlyWithAFixForItsDriver) {
    const ModeCase& c = GetParam();
    fb_var_screeninfo var;
    fb_fix_screeninfo fix;
    good_mode(var, fix);
    c.change(var, fix);
    fb_driver driver;
    if (c.drm) {
        driver = {true, {"HDMI-A-1", "DSI-1"}};
    }
    const fb_mode_report r = fb_mode_check(var, fix, "fb1", driver);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, 1050);
    EXPECT_EQ(r.usable, c.shown != Shown::refused);
    EXPECT_EQ(r.presenter, c.shown == Shown::presenter);
    if (c.shown == Shown::refused) {
        EXPECT_TRUE(r.note.empty());
        std::string reasons;
        for (const auto& p : r.problems) {
            reasons += p.reason + "\n";
        }
        ASSERT_EQ(r.problems.size(), 1u) << reasons;
        EXPECT_NE(r.problems[0].reason.find(c.says), std::string::npos) << r.problems[0].reason;
        EXPECT_NE(r.problems[0].fix.find(c.fix), std::string::npos) << r.problems[0].fix;
        // A DRM driver's emulation cannot be given another depth by fbset.
        if (c.drm) {
            EXPECT_EQ(r.problems[0].fix.find("fbset"), std::string::npos) << r.problems[0].fix;
        }
    } else {
        EXPECT_TRUE(r.problems.empty());
        EXPECT_EQ(r.note.empty(), c.shown == Shown::as_is) << r.note;
        EXPECT_NE(r.note.find(c.says), std::string::npos) << r.note;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, FbMode, testing::ValuesIn(MODES),
                         [](const auto& info) { return std::string(info.param.name); });

// Each refusal's whole fix, at each depth that it names: a mode too large for the memory keeps
// its own depth (16, 24 or 32), every other change of mode asks for 32 bits per pixel (with 16
// or 24 as well where fbset sets the depth); on a DRM driver's emulation through the kernel's
// command line, for its first output or, with none known, for OUTPUT.
namespace {

void little_memory(fb_var_screeninfo&, fb_fix_screeninfo& f) {
    f.smem_len = 1000;
}
void depth15(fb_var_screeninfo& v, fb_fix_screeninfo&) {
    v.bits_per_pixel = 15;
}
void short_line(fb_var_screeninfo&, fb_fix_screeninfo& f) {
    f.line_length = 5000;
}
void no_height(fb_var_screeninfo& v, fb_fix_screeninfo&) {
    v.yres = 0;
}

}  // namespace

TEST(FbModeFix, EveryFixInFullAtEachDepth) {
    const std::string outputs =
        " on the kernel's command line (this board's outputs: HDMI-A-1, "
        "DSI-1)";
    enum class Driver { fbdev, drm, drm_without_outputs };
    const struct {
        const char* what;
        uint32_t depth;  // the mode's bits per pixel (16, 24 or 32, the rest alike)
        void (*change)(fb_var_screeninfo&, fb_fix_screeninfo&);
        Driver driver;
        std::string fix;
    } rows[] = {
        {"too little memory at 16 bits", 16, little_memory, Driver::fbdev,
         "choose a smaller mode: fbset -depth 16 -xres 1280 -yres 800"},
        {"too little memory at 24 bits", 24, little_memory, Driver::drm,
         "choose a smaller mode: boot with video=HDMI-A-1:1280x800-24" + outputs},
        {"too little memory at 32 bits", 32, little_memory, Driver::fbdev,
         "choose a smaller mode: fbset -depth 32 -xres 1280 -yres 800"},
        {"too little memory at 16 bits, outputs unknown", 16, little_memory,
         Driver::drm_without_outputs,
         "choose a smaller mode: boot with video=OUTPUT:1280x800-16 on the kernel's command line "
         "(the outputs' names are in /sys/class/drm)"},
        // A frame beyond what the program's frames may have, at a depth whose lines fit.
        {"a frame too large at 16 bits", 16,
         [](fb_var_screeninfo& v, fb_fix_screeninfo& f) {
             v.xres = v.yres = 32767;
             f.line_length = 65534;
             f.smem_len = UINT32_MAX;
         },
         Driver::fbdev, "choose a smaller mode: fbset -depth 16 -xres 1280 -yres 800"},
        {"a depth it cannot convert into", 16, depth15, Driver::fbdev,
         "fbset -depth 32 -xres 1680 -yres 1050 (or 16, or 24)"},
        {"a depth it cannot convert into, on DRM", 16, depth15, Driver::drm,
         "boot with video=HDMI-A-1:1680x1050-32" + outputs},
        {"a line shorter than a row at 24 bits", 24, short_line, Driver::fbdev,
         "fbset -depth 32 -xres 1680 -yres 1050 (or 16, or 24)"},
        {"a line shorter than a row at 24 bits, on DRM", 24, short_line, Driver::drm,
         "boot with video=HDMI-A-1:1680x1050-32" + outputs},
        {"no size at 16 bits", 16, no_height, Driver::fbdev,
         "choose a mode of at most 32767 x 32767: fbset -depth 32 -xres 1280 -yres 800"},
        {"no size at 24 bits, on DRM", 24, no_height, Driver::drm,
         "choose a mode of at most 32767 x 32767: boot with video=HDMI-A-1:1280x800-32" + outputs},
        {"panned at 16 bits", 16, [](fb_var_screeninfo& v, fb_fix_screeninfo&) { v.xoffset = 8; },
         Driver::drm, "pan it back: echo 0,0 > /sys/class/graphics/fb1/pan"},
    };
    for (const auto& r : rows) {
        fb_var_screeninfo var;
        fb_fix_screeninfo fix;
        good_mode(var, fix);
        var.transp = {0, 0, 0};
        var.bits_per_pixel = r.depth;
        if (r.depth == 16) {
            rgb565(var, fix);
        }
        fix.line_length = 1680 * r.depth / 8;
        fix.smem_len = fix.line_length * 1050;
        r.change(var, fix);
        fb_driver driver;
        if (r.driver == Driver::drm) {
            driver = {true, {"HDMI-A-1", "DSI-1"}};
        } else if (r.driver == Driver::drm_without_outputs) {
            driver.drm = true;
        }
        const fb_mode_report report = fb_mode_check(var, fix, "fb1", driver);
        ASSERT_EQ(report.problems.size(), 1u) << r.what;
        EXPECT_EQ(report.problems[0].fix, r.fix) << r.what << ": " << report.problems[0].reason;
    }
}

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
