// fbdemo-fbmode on paths that are no frame buffer: a plain message and status 1, never a
// crash and never a wait. Its verdict on real modes is tested on made-up modes (unit) and on the
// emulated board.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "test_support.h"

TEST(FbModeTool, RefusesWhatIsNoFrameBuffer) {
    fbtest::TempDir dir;
    const std::string plain = dir.file("plain");
    fbtest::write_file(plain, std::string(64, 'x'));
    const std::string missing = dir.file("missing");
    // Regression: a FIFO without a writer once made the tool wait for one forever.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        fbtest::Env env;
        std::string out;
    } cases[] = {
        {{plain},
         {},
         plain + ": not a frame-buffer device: a regular file, not a character device\n"},
        {{fifo}, {}, fifo + ": not a frame-buffer device: a FIFO, not a character device\n"},
        {{dir.path()},
         {},
         dir.path() + ": not a frame-buffer device: a directory, not a character device\n"},
        {{"/dev/null"},
         {},
         "/dev/null: not a frame-buffer device: Inappropriate ioctl for device\n"},
        {{missing}, {}, missing + ": cannot open: No such file or directory\n"},
        {{}, {{"FRAMEBUFFER", missing}}, missing + ": cannot open: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, c.args, dir.path(), c.env);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 1);
    }
}

TEST(FbModeTool, HelpAndTooManyArguments) {
    fbtest::TempDir dir;
    const std::string usage =
        "usage: fbdemo-fbmode [DEVICE]   (default $FRAMEBUFFER, then /dev/fb0)\n";
    auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, {"-h"}, dir.path());
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.exit_code, 0);
    r = fbtest::run_program(FBDEMO_FBMODE_BIN, {"a", "b"}, dir.path());
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.exit_code, 1);
}
