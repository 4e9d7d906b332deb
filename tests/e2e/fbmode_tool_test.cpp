// fbdemo-fbmode on paths that are no frame buffer: a plain message and status 1, never a
// crash and never a wait. Its verdict on real modes is tested on made-up modes (unit) and on the
// emulated board.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "test_support.h"

// Runs the tool once per table row, through its three ways of naming an input: a device path or
// $FRAMEBUFFER, a --mode file and a --kms card. Each message begins with the path exactly as it
// was given, so the expected text is built from the same strings as the arguments.
TEST(FbModeTool, RefusesWhatIsNoFrameBuffer) {
    fbtest::TempDir dir;
    const std::string plain = dir.file("plain");
    fbtest::write_file(plain, std::string(64, 'x'));
    // Only named, never created, so that opening it fails with "No such file or directory".
    const std::string missing = dir.file("missing");
    // Regression: a FIFO without a writer once made the tool wait for one forever.
    const std::string fifo = dir.file("fifo");
    // Fatal on failure: without the FIFO its rows would meet a missing path and get the message
    // for that instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // /dev/null is the row that passes the check for a character device, so it is refused one step
    // later: by the ioctl as a frame buffer, and by its device number 1:3 as a KMS card. The row
    // with no arguments shows that the path then comes from FRAMEBUFFER.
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
        {{"--dump", plain},
         {},
         plain + ": not a frame-buffer device: a regular file, not a character device\n"},
        {{"--mode", missing}, {}, missing + ": cannot open: No such file or directory\n"},
        {{"--kms", plain},
         {},
         plain + ": not a KMS display device (not a character device); name a card such as "
                 "/dev/dri/card0\n"},
        {{"--kms", fifo},
         {},
         fifo + ": not a KMS display device (not a character device); name a card such as "
                "/dev/dri/card0\n"},
        {{"--kms", "/dev/null"},
         {},
         "/dev/null: not a KMS display device (a device of another driver, 1:3); name a card "
         "such as /dev/dri/card0\n"},
        {{"--kms", missing}, {}, missing + ": cannot open: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, c.args, dir.path(), c.env);
        EXPECT_EQ(r.out, c.out);
        // The refusals belong to standard output; standard error must stay empty.
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 1);
    }
}

// Help and version are printed with status 0, and no device is looked at (FRAMEBUFFER names
// one that would make the tool wait or fail).
TEST(FbModeTool, HelpVersionAndTooManyArguments) {
    fbtest::TempDir dir;
    // One text serves both halves of the test: with status 0 when help is asked for, with status 1
    // when the arguments are wrong.
    const std::string usage =
        "usage: fbdemo-fbmode [--dump] [DEVICE]   (default $FRAMEBUFFER, then /dev/fb0)\n"
        "       fbdemo-fbmode --mode FILE         (a mode written by --dump)\n"
        "       fbdemo-fbmode --kms [CARD]        (default: the first card with a display)\n"
        "       fbdemo-fbmode --help | --version\n";
    const fbtest::Env env = {{"FRAMEBUFFER", dir.file("missing")}};
    for (const char* help : {"-h", "--help"}) {
        const auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, {help}, dir.path(), env);
        EXPECT_EQ(r.out, usage) << help;
        EXPECT_EQ(r.exit_code, 0) << help;
    }
    auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, {"--version"}, dir.path(), env);
    // FBDEMO_VERSION is a string literal joined to its neighbours at compile time, so a new
    // version needs no edit here.
    EXPECT_EQ(r.out, "fbdemo-fbmode " FBDEMO_VERSION "\n");
    EXPECT_EQ(r.exit_code, 0);
    // The rows cover a second device, an option without its file or with one too many, an unknown
    // option that must not pass for a device path, help with something after it, and an option
    // where --kms expects a card. No row may be empty, since args[0] labels a failure.
    const std::vector<std::string> wrong[] = {
        {"a", "b"}, {"--mode"},  {"--mode", "a", "b"}, {"--dump", "a", "b"},
        {"--size"}, {"-h", "a"}, {"--kms", "a", "b"},  {"--kms", "--dump"},
    };
    for (const auto& args : wrong) {
        r = fbtest::run_program(FBDEMO_FBMODE_BIN, args, dir.path());
        EXPECT_EQ(r.out, usage) << args[0];
        EXPECT_EQ(r.exit_code, 1) << args[0];
    }
}

// A mode saved as text is judged as the device itself would be: the size that matches, or
// each reason with its fix.
TEST(FbModeTool, JudgesASavedMode) {
    fbtest::TempDir dir;
    // The base leaves out line_length, so each row must add it. A row may also name a field again:
    // the later line counts, as bits_per_pixel=16 after the 32 given here. The memory holds two
    // screens of 32 bits: 1280 * 4 * 800 * 2 = 8192000.
    const std::string base =
        "id=test\nxres=1280\nyres=800\nbits_per_pixel=32\ntype=0\nvisual=2\n"
        "red=16/8\ngreen=8/8\nblue=0/8\ntransp=24/8\nsmem_len=8192000\n";
    const std::string described = "test, 1280 x 800, ";
    // Status 0 goes with a mode that can be shown, directly or converted, and 2 with one that
    // cannot. A line of 5120 bytes is 1280 * 4 and needs no conversion; 5376 leaves 256 bytes of
    // padding per line, and 2560 is 1280 * 2 at 16 bits, so both ask for FBDEMO_PANEL=device.
    struct Case {
        std::string extra;
        int exit_code;
        std::string out;  // after "MODE: " + described
    } cases[] = {
        {"line_length=5120\n", 0,
         "32 bits per pixel, line length 5120 bytes, red at bit 16, green at bit 8, blue at bit 0, "
         "8192000 bytes of memory\n"
         "fbdemo -D 1280 800\n"},
        {"line_length=5376\n", 0,
         "32 bits per pixel, line length 5376 bytes, red at bit 16, green at bit 8, blue at bit 0, "
         "8192000 bytes of memory\n"
         "note: the frames are converted as they are presented, into 32 bits per pixel, red at "
         "bit 16 (8 bits), green at bit 8 (8 bits), blue at bit 0 (8 bits), transparency at bit "
         "24 (8 bits), lines of 5376 bytes\n"
         "FBDEMO_PANEL=device fbdemo -D 1280 800\n"},
        {"line_length=2560\nbits_per_pixel=16\nred=11/5\ngreen=5/6\nblue=0/5\ntransp=0/0\n", 0,
         "16 bits per pixel, line length 2560 bytes, red at bit 11, green at bit 5, blue at bit 0, "
         "8192000 bytes of memory\n"
         "note: the frames are converted as they are presented, into 16 bits per pixel, red at "
         "bit 11 (5 bits), green at bit 5 (6 bits), blue at bit 0 (5 bits), lines of 2560 bytes\n"
         "FBDEMO_PANEL=device fbdemo -D 1280 800\n"},
        {"line_length=1280\nbits_per_pixel=8\nvisual=3\n", 2,
         "8 bits per pixel, line length 1280 bytes, red at bit 16, green at bit 8, blue at bit 0, "
         "8192000 bytes of memory\n"
         "fbdemo cannot show its frames correctly on MODE:\n"
         "  - the depth is 8 bits per pixel; the show is presented at 16, 24 or 32 bits per "
         "pixel\n"
         "    fix: fbset -depth 32 -xres 1280 -yres 800 (or 16, or 24)\n"},
    };
    for (const auto& c : cases) {
        const std::string mode = dir.file("mode");
        fbtest::write_file(mode, base + c.extra);
        const auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, {"--mode", mode}, dir.path());
        std::string want = mode + ": " + described + c.out;
        // Puts the real path where the table says MODE, as the temporary directory is not known
        // when the table is written. Each search starts again from the front, so the loop ends
        // only if the path itself holds no "MODE"; the file's name is in lower case for that.
        for (size_t at; (at = want.find("MODE")) != std::string::npos;) {
            want.replace(at, 4, mode);
        }
        EXPECT_EQ(r.out, want);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, c.exit_code);
    }
    // A file that cannot be read as a mode gives 1, not the 2 of a mode that was read and judged
    // unfit. The message counts lines from 1.
    fbtest::write_file(dir.file("bad"), "xres=1280\ndepth=32\n");
    const auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, {"--mode", dir.file("bad")}, dir.path());
    EXPECT_EQ(r.out, dir.file("bad") + ": line 2: no field is named \"depth\"\n");
    EXPECT_EQ(r.exit_code, 1);
}

// --mode reads only a regular file that holds a mode. Regression: a directory and an empty
// file were once judged as a 0 x 0 mode, a FIFO made the tool wait for a writer, and
// /dev/zero was read without end.
TEST(FbModeTool, ModeFileMustBeARegularFileWithAMode) {
    fbtest::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = dir.file("empty");
    fbtest::write_file(empty, "");
    const std::string partial = dir.file("partial");
    // Well-formed lines, but without line_length the mode is incomplete and must be refused, not
    // judged with a length of 0.
    fbtest::write_file(partial, "xres=1280\nyres=800\nbits_per_pixel=32\n");
    const std::string huge = dir.file("huge");
    // One byte over the limit of 65536.
    fbtest::write_file(huge, std::string(65537, '#'));
    const std::string kind = ": not a mode written by --dump: ";
    const std::pair<std::string, std::string> cases[] = {
        {dir.path(), dir.path() + kind + "a directory, not a regular file\n"},
        {fifo, fifo + kind + "a FIFO, not a regular file\n"},
        {"/dev/zero", "/dev/zero" + kind + "a character device, not a regular file\n"},
        {empty, empty + ": empty, not a mode written by --dump\n"},
        {partial, partial + ": names no line_length, not a mode written by --dump\n"},
        {huge, huge + ": more than 65536 bytes, not a mode written by --dump\n"},
    };
    for (const auto& [path, out] : cases) {
        const auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, {"--mode", path}, dir.path());
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 1) << path;
    }
    // A mode of exactly the largest size, its comments included, is still read.
    const std::string mode =
        "xres=1280\nyres=800\nbits_per_pixel=32\nline_length=5120\n"
        "visual=2\nred=16/8\ngreen=8/8\nblue=0/8\nsmem_len=4096000\n";
    const std::string largest = dir.file("largest");
    // The comment line fills the file to the limit: the 2 stands for the "#" and the line's end.
    // The mode takes 108 bytes, so 65426 spaces follow, and 108 + 1 + 65426 + 1 = 65536.
    fbtest::write_file(largest, mode + "#" + std::string(65536 - mode.size() - 2, ' ') + "\n");
    const auto r = fbtest::run_program(FBDEMO_FBMODE_BIN, {"--mode", largest}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The leading line end makes this match the plain command only, not one that begins with
    // FBDEMO_PANEL=device.
    EXPECT_NE(r.out.find("\nfbdemo -D 1280 800\n"), std::string::npos) << r.out;
}
