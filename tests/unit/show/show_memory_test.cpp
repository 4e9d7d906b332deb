// The show under a memory bound: a frame that does not fit ends it with its fail line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "demo_entry.h"
#include "fake_meminfo.h"
#include "fbdemo_output.h"
#include "stdout_capture.h"
#include "test_support.h"

namespace {

// The show's own entry, in this process, with the sizes given; returns what it printed.
std::string run_show(const char* w, const char* h, int* status) {
    fbtest::TempDir dir;
    setenv("FRAMEBUFFER", dir.file("fb0").c_str(), 1);
    setenv("FBDEMO_CONSOLE", dir.file("tty1").c_str(), 1);
    std::string name = "fbdemo", option = "-D", width = w, height = h;
    char* argv[] = {name.data(), option.data(), width.data(), height.data(), nullptr};
    const std::string out = fbtest::capture_stdout([&] { *status = demo_main(4, argv); });
    unsetenv("FRAMEBUFFER");
    unsetenv("FBDEMO_CONSOLE");
    // A failed start-up step leaves the device open, as the program would until it ends.
    if (Frame_Buffer != nullptr) {
        std::fclose(Frame_Buffer);
        Frame_Buffer = nullptr;
    }
    // The line buffer lives until the process ends; another run in this process takes a new one.
    std::free(String);
    String = nullptr;
    return out;
}

// Its frame is the request that cannot be served: under the memory the system has, and
// (regression: once killed by the OOM killer) under the unit's MemoryMax=128M, 8000 x 4000
// being 128000000 bytes.
TEST(MemoryLimits, AFrameLargerThanTheAvailableMemoryEndsTheShowWithItsFailLine) {
    struct row {
        const char* what;
        int w, h;
        bool in_unit;
        const char* at_hand;  // the bytes the process may still have
    };
    for (const row& c : {row{"the system's memory", 800, 600, false, "1024000"},
                         row{"the unit's group", 8000, 4000, true, "127926272"}}) {
        auto memory = c.in_unit ? fbtest::FakeMeminfo::unit_group(900000, 128 << 20, 6 << 20)
                                : fbtest::FakeMeminfo::available_kib(1000);
        int status = -1;
        const std::string out =
            run_show(std::to_string(c.w).c_str(), std::to_string(c.h).c_str(), &status);
        EXPECT_EQ(status, EXIT_FAILURE) << c.what;
        const std::string tail =
            "Reconf display: Complete\n" +
            fbtest::frame_bitmap_fail_lines(c.w, c.h,
                                            std::string("more than the ") + c.at_hand +
                                                " bytes that this process may still have");
        ASSERT_GE(out.size(), tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
        EXPECT_EQ(out.find(fbtest::resolution_line(c.w, c.h)), 0u) << out;
    }
}

}  // namespace
