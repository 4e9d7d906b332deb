// The whole show through the presenter, run as a user runs it with FBDEMO_PANEL: every frame
// of the panel's size, the frames at the pauses and at the end equal to the 32-bit show's
// frames converted by the documented rule, and layouts that are refused before anything is
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fbdemo_output.h"
#include "frames.h"
#include "gfx_panel.h"
#include "nearest_channel.h"
#include "test_support.h"

namespace {

using fbtest::DemoDir;

constexpr int W = 160, H = 100;
// The black frame, the welcome picture's pause, a frame of the fire with balls, one of the
// tunnel, the ending picture's pause and the last frame.
const std::set<size_t> KEPT = {0, 14, 400, 1200, 1466, 1474};

std::string panel_text(int bpp, const char* channels, int line) {
    return "xres=" + std::to_string(W) + " yres=" + std::to_string(H) +
           " bits_per_pixel=" + std::to_string(bpp) + " line_length=" + std::to_string(line) + " " +
           channels;
}

struct Panel {
    const char* name;
    int bytes;
    const char* channels;
    uint32_t offset[3];  // red, green, blue
    uint32_t length[3];
};

void PrintTo(const Panel& p, std::ostream* os) {
    *os << p.name;
}

class PanelShow : public testing::TestWithParam<Panel> {};

std::string with_panel_line(std::string startup, const std::string& line) {
    const std::string after = "fopen /dev/fb0 [\033[32mPASS\033[0m]\n";
    const size_t at = startup.find(after);
    EXPECT_NE(at, std::string::npos);
    return startup.insert(at + after.size(), line);
}

}  // namespace

TEST_P(PanelShow, EveryFrameIsTheShowsFrameConverted) {
    const Panel& p = GetParam();
    // The show's own 32-bit frames, the reference.
    const fbtest::FrameCollector want = fbtest::plain_show_frames(W, H, KEPT);

    DemoDir d;
    fbtest::stage_show(d);
    const size_t frame_bytes = size_t{W} * H * p.bytes;
    fbtest::FifoFrameReader reader(d.framebuffer(), frame_bytes, KEPT);
    const std::string text = panel_text(p.bytes * 8, p.channels, W * p.bytes);
    const auto r = fbtest::run_fbdemo(d, {"-D", std::to_string(W), std::to_string(H)},
                                      {{"FBDEMO_PANEL", text}});
    const fbtest::FrameCollector& got = reader.finish();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    gfx_panel_layout layout;
    std::string why;
    ASSERT_TRUE(gfx_panel_layout_from_text(text.c_str(), &layout, &why)) << why;
    EXPECT_EQ(r.out, fbtest::resolution_line(W, H) +
                         with_panel_line(
                             fbtest::startup_lines(fbtest::Prologue::Present),
                             "Panel: " + gfx_panel_describe(layout) + " [\033[32mPASS\033[0m]\n") +
                         fbtest::loading_lines(d.dir.path()));
    EXPECT_EQ(got.count(), want.count());
    EXPECT_EQ(got.partial_bytes(), 0u);
    for (const size_t index : KEPT) {
        const std::vector<uint32_t>& frame = want.frame(index);
        const auto* bytes = reinterpret_cast<const uint8_t*>(got.frame(index).data());
        for (size_t i = 0; i < frame.size(); i++) {
            const uint32_t w = frame[i];
            const uint32_t channel[3] = {(w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF};
            uint32_t v = 0;
            for (int c = 0; c < 3; c++) {
                v |= fbtest::nearest_channel(channel[c], p.length[c]) << p.offset[c];
            }
            uint32_t seen = 0;
            std::memcpy(&seen, bytes + i * p.bytes, p.bytes);
            ASSERT_EQ(seen, v) << "frame " << index << ", pixel " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PanelShow,
    testing::Values(Panel{"RGB565", 2, "red=11/5 green=5/6 blue=0/5", {11, 5, 0}, {5, 6, 5}},
                    Panel{"BGR888", 3, "red=0/8 green=8/8 blue=16/8", {0, 8, 16}, {8, 8, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

// A layout the presenter cannot show, or a device whose mode cannot be read: one status line
// with the reason, status 1, and not a byte written.
TEST(PanelShow, RefusedLayoutsWriteNothing) {
    const struct {
        std::string panel;
        std::string says;
    } cases[] = {
        {"device", "its mode cannot be read: Inappropriate ioctl for device"},
        {panel_text(8, "red=0/3 green=3/3 blue=6/2", W), "the depth is 8 bits per pixel"},
        {panel_text(16, "red=11/5 green=5/6 blue=0/5", W * 2 - 1),
         "a line of the display is 319 bytes long, shorter than a row of 160 pixels (320 bytes)"},
        {panel_text(16, "red=11/5 green=5/6 blue=0/5 smem_len=31999", W * 2),
         "more than the device's memory of 31999"},
        {panel_text(16, "red=11/5 green=5/6 blue=12/5", W * 2),
         "the blue channel, 5 bits at bit 12"},
        {"xres=100 yres=100 bits_per_pixel=16 line_length=200 red=11/5 green=5/6 blue=0/5",
         "frames of 160 x 100 do not fit the panel's 100 x 100"},
        {"bits_per_pixel=16", "xres is not given"},
    };
    for (const auto& c : cases) {
        DemoDir d;
        fbtest::stage_show(d);
        fbtest::write_file(d.framebuffer(), "");
        const auto r = fbtest::run_fbdemo(d, {"-D", std::to_string(W), std::to_string(H)},
                                          {{"FBDEMO_PANEL", c.panel}});
        EXPECT_EQ(r.exit_code, 1) << c.panel;
        EXPECT_NE(r.out.find("[\033[32mPASS\033[0m]\nPanel: "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with(" [\033[31mFAIL\033[0m]\n")) << r.out;
        EXPECT_EQ(std::filesystem::file_size(d.framebuffer()), 0u) << c.panel;
    }
}
