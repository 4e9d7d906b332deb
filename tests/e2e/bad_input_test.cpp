// The prologue and the pictures when they are not what the show expects: no regular file (a
// FIFO nobody writes, a device, a directory) or a prologue without end. Each gets its one
// reason on standard output and no wait; regression rows for a show that once blocked for
// ever at the open of a FIFO and copied /dev/zero to the console without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fbdemo_output.h"
#include "test_support.h"

namespace {

using fbtest::DemoDir;

const std::string ANSI_RED = "\033[31m", ANSI_GREEN = "\033[32m", ANSI_RESET = "\033[0m";

// A thing in place of a file: "fifo", "zero" (a link to /dev/zero), "dir", or the bytes of a
// regular file.
void put(const std::string& path, const std::string& what) {
    if (what == "fifo") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (what == "zero") {
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    } else if (what == "dir") {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    } else {
        fbtest::write_file(path, what);
    }
}

std::string refusal(const std::string& what) {
    return std::string(what == "fifo"   ? "a FIFO"
                       : what == "zero" ? "a character device"
                                        : "a directory") +
           ", not a regular file";
}

// The start-up lines up to the console's reconfiguration, the prologue's lines given.
std::string startup(const std::string& prologue_lines) {
    return "Status:fopen /dev/tty1 [" + ANSI_GREEN + "PASS" + ANSI_RESET + "]\nfopen /dev/fb0 [" +
           ANSI_GREEN + "PASS" + ANSI_RESET + "]\nString buffer allocation [" + ANSI_GREEN +
           "PASS" + ANSI_RESET + "]\n" + prologue_lines + "Reconf display: Complete\n";
}

const std::string NO_TILES =
    "Loading graphics [ ONGOING ]\rFile Welcome.bmp\nFile Ending.bmp\n"
    "File Tiles_1.bmp\n";

std::string failed_loading(const std::string& dir, const std::string& why) {
    return NO_TILES + "Tiles_1.bmp: cannot open it in " + std::filesystem::canonical(dir).string() +
           ": " + why + "\nLoading graphics [ " + ANSI_RED + "FAILED" + ANSI_RESET + " ]\n";
}

TEST(BadInput, APrologueThatIsNoRegularFileIsRefusedAndStartUpGoesOn) {
    for (const std::string what : {"fifo", "zero", "dir"}) {
        DemoDir d;
        put(d.dir.file("Prologue.txt"), what);
        const auto r = fbtest::run_fbdemo(d, {});
        EXPECT_EQ(r.out,
                  startup("Prologue.txt: not shown, " + refusal(what) + "\nRead Prologue.txt [ " +
                          ANSI_RED + "FAILED" + ANSI_RESET + " ]\n") +
                      failed_loading(d.dir.path(), "No such file or directory"))
            << what;
        EXPECT_EQ(r.exit_code, 1) << what;
        EXPECT_EQ(fbtest::read_file(d.console()), fbtest::CONSOLE_RECONF) << what;
    }
}

// The prologue's copy stops after 1 MiB, with a plain line; a text of exactly 1 MiB is whole.
TEST(BadInput, APrologueLongerThanOneMebibyteStopsThere) {
    const size_t most = size_t{1} << 20;
    for (const size_t size : {most, most + 1}) {
        DemoDir d;
        std::string text;
        for (size_t i = 0; text.size() < size; i++) {
            text += "line " + std::to_string(i) + "\n";
        }
        text.resize(size);
        put(d.dir.file("Prologue.txt"), text);
        const auto r = fbtest::run_fbdemo(d, {});
        const std::string cut =
            size > most ? "Prologue.txt: longer than 1048576 bytes; the rest is not shown\n" : "";
        EXPECT_EQ(r.out, startup("Read Prologue.txt [ " + ANSI_GREEN + "PASS" + ANSI_RESET +
                                 " ]\nDisplaying Prologue.txt [ ONGOING ]\r" + cut +
                                 "Displaying Prologue.txt [ " + ANSI_GREEN + "COMPLETE" +
                                 ANSI_RESET + " ]\n") +
                             failed_loading(d.dir.path(), "No such file or directory"))
            << size;
        EXPECT_EQ(fbtest::read_file(d.console()), text.substr(0, most) + fbtest::CONSOLE_RECONF)
            << size;
    }
}

// A tile picture that is no regular file: the line that says where it was looked for says
// what it is, and the show ends with its FAILED line and status 1.
TEST(BadInput, ATilePictureThatIsNoRegularFileIsRefused) {
    for (const std::string what : {"fifo", "zero", "dir"}) {
        DemoDir d;
        put(d.dir.file("Tiles_1.bmp"), what);
        const auto r = fbtest::run_fbdemo(d, {});
        EXPECT_EQ(r.out,
                  startup("Read Prologue.txt [ " + ANSI_RED + "FAILED" + ANSI_RESET + " ]\n") +
                      failed_loading(d.dir.path(), refusal(what)))
            << what;
        EXPECT_EQ(r.exit_code, 1) << what;
        EXPECT_EQ(r.err, "");
    }
}

// An optional picture that is a FIFO is skipped like a missing one: the show plays on.
TEST(BadInput, AWelcomePictureThatIsAFifoIsSkipped) {
    DemoDir d;
    put(d.dir.file("Welcome.bmp"), "fifo");
    std::filesystem::copy_file(FBDEMO_BINARY_DIR "/run/Tiles_1.bmp", d.dir.file("Tiles_1.bmp"));
    const auto r = fbtest::run_fbdemo(d, {"-D", "64", "48"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("\rFile Welcome.bmp\nFile Ending.bmp\nFile Tiles_1.bmp\nsize of"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Loading graphics [ " + ANSI_GREEN + "COMPLETE"), std::string::npos);
}

}  // namespace
