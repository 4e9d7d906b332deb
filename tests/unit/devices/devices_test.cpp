// How the programs open their devices: a default device is never created, a path named by a
// variable is opened as fopen opens it, and the frame buffer takes each write whole.
#include "devices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace {

TEST(Regressions, OpenForWritingCreatesOnlyWhenAllowed) {
    fbtest::TempDir dir;
    const std::string existing = dir.file("existing");
    struct Regression {
        const char* what;
        std::string path;
        bool may_create;
        bool opens;
        bool exists_after;
    };
    const Regression cases[] = {
        {"a missing default device is not created", dir.file("fb0"), false, false, false},
        {"a missing named path is created", dir.file("named"), true, true, true},
        {"an existing file opens and is emptied, as with fopen", existing, false, true, true},
        {"a character device opens", "/dev/null", false, true, true},
        {"a path in a missing directory fails either way", dir.file("no/fb0"), true, false, false},
    };
    for (const auto& c : cases) {
        fbtest::write_file(existing, "old contents");
        FILE* f = fbdemo_open_for_writing(c.path.c_str(), "wb", c.may_create);
        EXPECT_EQ(f != nullptr, c.opens) << c.what;
        if (f != nullptr) {
            EXPECT_GE(std::fputs("new", f), 0) << c.what;
            std::fclose(f);
        }
        EXPECT_EQ(std::filesystem::exists(c.path), c.exists_after) << c.what;
        if (c.path == existing) {
            EXPECT_EQ(fbtest::read_file(existing), "new") << c.what;
        }
    }
}

// Under /dev a missing path is never created: the directory that holds it is what counts,
// its links followed.
TEST(Regressions, PathsUnderDevAreKnownAsSuch) {
    fbtest::TempDir dir;
    std::filesystem::create_directory_symlink("/dev", dir.file("devlink"));
    std::filesystem::create_directory(dir.file("dev"));
    const struct {
        std::string path;
        bool under_dev;
    } cases[] = {
        {"/dev/fb1", true},
        {"/dev/./fb1", true},
        {"//dev/fb1", true},
        {"/tmp/../dev/fb1", true},
        {dir.file("devlink/fb1"), true},
        {"/dev", false},
        {dir.file("dev/fb1"), false},
        {dir.file("missing/fb1"), false},
        {"/devices/fb1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fbdemo_path_under_dev(c.path.c_str()), c.under_dev) << c.path;
    }
}

// Fixed faults, each held by a case: a presentation is one write of the whole frame, and it
// must reach the device at once, not partly stay in the stream's buffer until the next one.
TEST(Regressions, FramesReachTheDeviceWhole) {
    struct Regression {
        const char* what;
        size_t bytes;
    };
    const Regression cases[] = {
        {"a frame larger than the stream buffer reaches the device before the next one",
         size_t{1680} * 1050 * 4},
        {"a small frame is not held back in the stream buffer during a pause", size_t{3} * 2 * 4},
    };
    for (const auto& c : cases) {
        fbtest::TempDir dir;
        const std::string path = dir.file("fb0");
        setenv("FRAMEBUFFER", path.c_str(), 1);
        FILE* f = fbdemo_open_framebuffer();
        unsetenv("FRAMEBUFFER");
        ASSERT_NE(f, nullptr) << c.what;
        std::string frame(c.bytes, '\0');
        for (size_t i = 0; i < frame.size(); i++) {
            frame[i] = static_cast<char>(i * 7 + 1);
        }
        ASSERT_EQ(std::fwrite(frame.data(), 1, frame.size(), f), frame.size()) << c.what;
        const std::string got = fbtest::read_file(path);
        EXPECT_TRUE(got == frame) << c.what << ": " << got.size() << " bytes";
        std::fclose(f);
    }
}

}  // namespace
