// The memory the system reports as available bounds the frame, the pictures and the fade's
// scratch bitmap: a larger request fails as an exhausted heap would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demo.h"
#include "demo_entry.h"
#include "fake_meminfo.h"
#include "gfx_lib.h"
#include "gfx_memory.h"
#include "stdout_capture.h"
#include "test_bitmaps.h"
#include "test_support.h"

namespace {

TEST(MemoryLimits, ReadsMemAvailableAndRefusesNothingWhenTheKernelDoesNotSay) {
    struct row {
        const char* what;
        std::string meminfo;  // the file's text, or "-" for no file at all
        bool known;
        uint64_t bytes;
    };
    for (const row& c : {
             row{"among the other lines", "MemTotal: 9 kB\nMemAvailable:    1875 kB\n", true,
                 fbtest::BOUNDARY_KIB * 1024},
             row{"the first line", "MemAvailable: 0 kB\n", true, 0},
             // The largest count of KiB whose bytes fit 64 bits, and one more: capped.
             row{"the largest that fits", "MemAvailable: 18014398509481983 kB\n", true,
                 UINT64_MAX - 1023},
             row{"one KiB more, capped", "MemAvailable: 18014398509481984 kB\n", true, UINT64_MAX},
             row{"the largest number, capped", "MemAvailable: 18446744073709551615 kB\n", true,
                 UINT64_MAX},
             row{"an old kernel without it", "MemTotal: 262144 kB\nMemFree: 1 kB\n", false, 0},
             row{"a value that is not a number", "MemAvailable: many kB\n", false, 0},
             row{"no file", "-", false, 0},
         }) {
        fbtest::TempDir dir;
        const std::string path = dir.file("meminfo");
        if (c.meminfo != "-") {
            fbtest::write_file(path, c.meminfo);
        }
        gfx_memory_read_meminfo_from(path.c_str());
        const auto available = gfx_memory_available();
        EXPECT_EQ(available.has_value(), c.known) << c.what;
        if (c.known) {
            EXPECT_EQ(*available, c.bytes) << c.what;
        }
        EXPECT_EQ(gfx_memory_at_hand(UINT64_MAX), !c.known || c.bytes == UINT64_MAX) << c.what;
        gfx_memory_read_meminfo_from(nullptr);
    }
    // The real file of this machine says something, and the tests themselves fit it.
    ASSERT_TRUE(gfx_memory_available().has_value());
    EXPECT_TRUE(gfx_memory_at_hand(1 << 20));
}

// Regression: with overcommit, any size below 2^31 bytes was once granted, and the process
// killed when its pixels were written.
TEST(MemoryLimits, ABufferLargerThanTheAvailableMemoryIsNotCreated) {
    using fbtest::BOUNDARY_HEIGHT;
    using fbtest::BOUNDARY_KIB;
    using fbtest::BOUNDARY_WIDTH;
    const struct {
        uint64_t kib;
        int32_t width, height;
        bool fits;
    } rows[] = {{BOUNDARY_KIB, BOUNDARY_WIDTH, BOUNDARY_HEIGHT, true},
                {BOUNDARY_KIB, BOUNDARY_WIDTH + 1, BOUNDARY_HEIGHT, false},
                {BOUNDARY_KIB - 1, BOUNDARY_WIDTH, BOUNDARY_HEIGHT, false}};
    for (const auto& r : rows) {
        auto memory = fbtest::FakeMeminfo::available_kib(r.kib);
        fbtest::BitmapPtr b(gfx_create_buffer(r.width, r.height));
        EXPECT_EQ(b != nullptr, r.fits)
            << r.width << " x " << r.height << " in " << r.kib << " KiB";
    }
}

TEST(MemoryLimits, AFadeWhoseScratchBitmapDoesNotFitDrawsNothing) {
    fbtest::BitmapPtr picture = fbtest::filled_bitmap(800, 600, 0x00123456);
    fbtest::BitmapPtr frame = fbtest::filled_bitmap(8, 8, 0x01020304);
    auto memory = fbtest::FakeMeminfo::available_kib(1000);
    FILE* device = std::tmpfile();
    ASSERT_NE(device, nullptr);
    Fade_Picture(device, frame.get(), picture.get(), 20);
    EXPECT_EQ(std::ftell(device), 0) << "a frame was written";
    std::fclose(device);
    for (int i = 0; i < 64; i++) {
        ASSERT_EQ(frame.get()->pBitmap[i], 0x01020304);
    }
}

// The show's own entry, in this process: its frame is the request the kernel cannot serve.
TEST(MemoryLimits, AFrameLargerThanTheAvailableMemoryEndsTheShowWithItsFailLine) {
    fbtest::TempDir dir;
    setenv("FRAMEBUFFER", dir.file("fb0").c_str(), 1);
    setenv("FBDEMO_CONSOLE", dir.file("tty1").c_str(), 1);
    auto memory = fbtest::FakeMeminfo::available_kib(1000);
    char name[] = "fbdemo", option[] = "-D", width[] = "800", height[] = "600";
    char* argv[] = {name, option, width, height, nullptr};
    int status = -1;
    const std::string out = fbtest::capture_stdout([&] { status = demo_main(4, argv); });
    unsetenv("FRAMEBUFFER");
    unsetenv("FBDEMO_CONSOLE");
    // A failed start-up step leaves the device open, as the program would until it ends.
    if (Frame_Buffer != nullptr) {
        std::fclose(Frame_Buffer);
        Frame_Buffer = nullptr;
    }
    EXPECT_EQ(status, EXIT_FAILURE);
    const std::string tail =
        "Reconf display: Complete\nFrame_bitmap allocation [\033[31mFAIL\033[0m]\n";
    ASSERT_GE(out.size(), tail.size()) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_EQ(out.find("New resolution 800x600\n"), 0u) << out;
}

}  // namespace
