// The show with FBDEMO_OUTPUT and FBDEMO_PACE as a user sets them, on files in place of the
// devices: settings and devices it cannot use are refused before anything is written, and a
// paced show presents the same frames, no faster than asked, and says how fast it went.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "fbdemo_output.h"
#include "frames.h"
#include "test_support.h"

namespace {

using fbtest::DemoDir;

constexpr int W = 64, H = 48;

const std::string FAIL = " [\033[31mFAIL\033[0m]\n";

TEST(OutputShow, SettingsAndDevicesItCannotUseWriteNothing) {
    const struct {
        const char* name;
        std::string value;  // "@" stands for a regular file in the test's directory
        std::string line;
    } cases[] = {
        {"FBDEMO_OUTPUT", "hdmi",
         "Output: FBDEMO_OUTPUT=hdmi is not \"fbdev\", \"kms\" or \"kms:CARD[:CONNECTOR]\""},
        {"FBDEMO_OUTPUT", "kms:/dev/null",
         "Output: /dev/null: not a KMS display device (a device of another driver, 1:3); name "
         "a card such as /dev/dri/card0"},
        {"FBDEMO_OUTPUT", "kms:@",
         ": not a KMS display device (not a character device); name a card such as "
         "/dev/dri/card0"},
        {"FBDEMO_OUTPUT", "kms:@missing", "@missing: cannot open: No such file or directory"},
        {"FBDEMO_PACE", "fast",
         "Pace: FBDEMO_PACE=fast is not \"display\", \"off\" or a number of frames per second "
         "from 1 to 1000"},
        {"FBDEMO_PACE", "0", "Pace: FBDEMO_PACE=0 is not"},
    };
    for (const auto& c : cases) {
        DemoDir d;
        fbtest::stage_show(d);
        fbtest::write_file(d.framebuffer(), "");
        std::string value = c.value;
        std::string line = c.line;
        if (const size_t at = value.find('@'); at != std::string::npos) {
            value.replace(at, 1, d.dir.file("card"));
            fbtest::write_file(d.dir.file("card"), "");
        }
        if (const size_t at = line.find('@'); at != std::string::npos) {
            line.replace(at, 1, d.dir.file("card"));
        }
        const auto r =
            fbtest::run_fbdemo(d, {"-D", std::to_string(W), std::to_string(H)}, {{c.name, value}});
        EXPECT_EQ(r.exit_code, 1) << value;
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with(FAIL)) << r.out;
        EXPECT_EQ(r.out.find("fopen /dev/fb0"), std::string::npos) << r.out;
        EXPECT_EQ(std::filesystem::file_size(d.framebuffer()), 0u) << value;
    }
}

// Paced by the clock (a file has no vertical blank): the same frames as the show unpaced, and
// the last line gives their number, the time they took and the rate, no more than asked.
TEST(OutputShow, APacedShowPresentsTheSameFramesNoFasterThanAsked) {
    const std::set<size_t> kept = {0, 14, 400, 1200, 1474};
    const fbtest::FrameCollector want = fbtest::plain_show_frames(W, H, kept);

    constexpr int RATE = 400;
    DemoDir d;
    fbtest::stage_show(d);
    fbtest::FifoFrameReader reader(d.framebuffer(), size_t{W} * H * 4, kept);
    const auto r = fbtest::run_fbdemo(d, {"-D", std::to_string(W), std::to_string(H)},
                                      {{"FBDEMO_PACE", std::to_string(RATE)}});
    const fbtest::FrameCollector& got = reader.finish();
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("[\033[32mPASS\033[0m]\nPace: 400 frames per second by the clock [\033"
                         "[32mPASS\033[0m]\nString buffer"),
              std::string::npos)
        << r.out;
    ASSERT_EQ(got.count(), want.count());
    for (const size_t index : kept) {
        EXPECT_EQ(got.frame(index), want.frame(index)) << "frame " << index;
    }
    unsigned long long frames = 0;
    double seconds = 0, fps = 0;
    const size_t at = r.out.rfind("Frames: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at,
                          "Frames: %llu shown in %lf seconds, %lf frames per second (the pauses "
                          "not counted)\n",
                          &frames, &seconds, &fps),
              3)
        << r.out.substr(at);
    EXPECT_TRUE(r.out.ends_with("(the pauses not counted)\n")) << r.out.substr(at);
    EXPECT_EQ(frames, want.count());
    // Each frame has its period, the last one included; the pauses are left out.
    EXPECT_GE(seconds, static_cast<double>(frames) / RATE - 0.01);
    EXPECT_LE(fps, RATE * 1.01);
}

}  // namespace
