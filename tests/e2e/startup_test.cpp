// Start-up of fbdemo against device files: the console and the frame buffer that cannot be
// opened or that fail every write, and the prologue copied to the console byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fbdemo_output.h"

#if defined(__SANITIZE_ADDRESS__)
#define FBDEMO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FBDEMO_TEST_ASAN 1
#endif
#endif

namespace {

using fbtest::DemoDir;
using fbtest::Prologue;

std::string normal_run(const DemoDir& d, Prologue prologue) {
    return fbtest::startup_lines(prologue) +
           fbtest::show_outcome_without_pictures(d.dir.path()).out;
}

// A device that cannot be opened ends start-up with its FAIL line and status 1: the console
// before the frame buffer is opened (so it is never created), the frame buffer with the
// console opened but untouched.
TEST(Devices, ADeviceThatCannotBeOpenedEndsStartUpWithItsFailLine) {
    DemoDir d;
    const std::string missing = d.dir.file("no/such/device");
    struct Row {
        const char* variable;
        std::string out;
        bool console_opened;
    };
    const Row rows[] = {
        {"FBDEMO_CONSOLE", fbtest::console_fail_lines(missing, "No such file or directory"), false},
        {"FRAMEBUFFER", fbtest::framebuffer_fail_lines(missing, "No such file or directory"), true},
    };
    for (const Row& row : rows) {
        fbtest::write_file(d.dir.file("Prologue.txt"), "not copied\n");
        std::filesystem::remove(d.console());
        const auto r = fbtest::run_fbdemo(d, {}, {{row.variable, missing}});
        EXPECT_EQ(r.out, row.out) << row.variable;
        EXPECT_EQ(r.err, "") << row.variable;
        EXPECT_EQ(r.exit_code, 1) << row.variable;
        if (row.console_opened) {
            ASSERT_TRUE(std::filesystem::exists(d.console())) << row.variable;
            EXPECT_EQ(fbtest::read_file(d.console()), "") << row.variable;
        } else {
            EXPECT_FALSE(std::filesystem::exists(d.framebuffer())) << row.variable;
        }
    }
}

// Fixed fault: with the variables unset, a machine without the devices got regular files
// /dev/fb0 and /dev/tty1 (the default paths were opened with fopen's "w", which creates).
// Now a missing default device fails like any device that cannot be opened, and stays
// missing. The tests never touch a real device: where this machine has the default device,
// the case runs in a private /dev of its own (an empty tmpfs in a mount namespace, which
// needs root) or is skipped.
struct DefaultDeviceCase {
    const char* name;
    const char* program;
    const char* device;  // the default device the case opens
    const char* unset;   // the variable left unset; the other names a file of the test
    const char* other;
    const char* other_file;
    std::string out;  // the whole output of the show, or the end of the display test's
};

void PrintTo(const DefaultDeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class DefaultDevices : public testing::TestWithParam<DefaultDeviceCase> {};

// The program's run with a private, empty /dev: "$0" is the device, then the program's words.
constexpr const char* IN_PRIVATE_DEV =
    "mount -t tmpfs tmpfs /dev || exit 99\n"
    "dev=$0; \"$@\"; status=$?\n"
    "[ ! -e \"$dev\" ] || echo \"$dev was created\" >&2\n"
    "exit $status\n";

bool private_dev_possible() {
    static const bool possible =
        geteuid() == 0 &&
        fbtest::run_program("/usr/bin/unshare", {"-m", "--propagation", "private", "true"}, "/")
                .exit_code == 0;
    return possible;
}

TEST_P(DefaultDevices, AreNeverCreated) {
    const DefaultDeviceCase& c = GetParam();
    fbtest::TempDir dir;
    const fbtest::Env env = {{c.unset, ""}, {c.other, dir.file(c.other_file)}};
    fbtest::RunResult r;
    if (!std::filesystem::exists(c.device) && !std::filesystem::is_symlink(c.device)) {
        r = fbtest::run_program(c.program, {}, dir.path(), env, "k");
        const bool created = std::filesystem::exists(c.device);
        if (created && std::filesystem::is_regular_file(c.device)) {
            std::filesystem::remove(c.device);
        }
        EXPECT_FALSE(created) << c.device << " was created";
    } else if (private_dev_possible()) {
        std::vector<std::string> args = {"-m", "--propagation", "private", "/bin/sh",
                                         "-c", IN_PRIVATE_DEV,  c.device};
        for (const std::string& word : fbtest::emulator_prefix()) {
            args.push_back(word);
        }
        args.push_back(c.program);
        r = fbtest::run_program("/usr/bin/unshare", args, dir.path(), env, "k");
        ASSERT_NE(r.exit_code, 99) << "no private /dev: " << r.err;
    } else {
        GTEST_SKIP() << "this machine has " << c.device
                     << ", and a private /dev needs root: the tests never touch a real device";
    }
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.size() >= c.out.size() &&
                r.out.compare(r.out.size() - c.out.size(), c.out.size(), c.out) == 0)
        << r.out;
    if (c.program == std::string(FBDEMO_BIN)) {
        EXPECT_EQ(r.out, c.out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Regressions, DefaultDevices,
    testing::Values(
        DefaultDeviceCase{
            "ShowWithoutFb0", FBDEMO_BIN, "/dev/fb0", "FRAMEBUFFER", "FBDEMO_CONSOLE", "tty1",
            fbtest::framebuffer_fail_lines("/dev/fb0", "No such file or directory" +
                                                           fbtest::NOT_MADE_UNDER_DEV)},
        DefaultDeviceCase{"ShowWithoutTty1", FBDEMO_BIN, "/dev/tty1", "FBDEMO_CONSOLE",
                          "FRAMEBUFFER", "fb0",
                          fbtest::console_fail_lines("/dev/tty1", "No such file or directory" +
                                                                      fbtest::NOT_MADE_UNDER_DEV)},
        DefaultDeviceCase{"DisplayTestWithoutFb0", FBDEMO_DISPLAY_TEST_BIN, "/dev/fb0",
                          "FRAMEBUFFER", "FBDEMO_CONSOLE", "tty1",
                          "Open diplay /dev/fb0:\rCan't open /dev/fb0\n"},
        // The console it cannot open is skipped; the device then fails, so that it ends.
        DefaultDeviceCase{"DisplayTestWithoutTty1", FBDEMO_DISPLAY_TEST_BIN, "/dev/tty1",
                          "FBDEMO_CONSOLE", "FRAMEBUFFER", "missing/fb0",
                          "Open diplay /dev/fb0:\rCan't open /dev/fb0\n"}),
    [](const testing::TestParamInfo<DefaultDeviceCase>& info) { return info.param.name; });

// Each cause of a device that cannot be opened is named on the line after its FAIL line, the
// FAIL line itself unchanged. Regression: the one FAIL line stood for four causes, and a
// FRAMEBUFFER that named a missing path under /dev (a typo, /dev/fb1) made a regular file
// there, run as root, and the show "played" into it.
TEST(Devices, EachDeviceOpenFailureSaysWhy) {
    struct Row {
        const char* name;
        const char* variable;
        std::string path;  // empty: the row's own file in the temporary directory
        std::string why;
    };
    const Row rows[] = {
        {"missing", "FRAMEBUFFER", "", "No such file or directory"},
        {"a directory", "FRAMEBUFFER", "", "Is a directory"},
        {"no permission", "FRAMEBUFFER", "", "Permission denied"},
        {"a device without a driver", "FRAMEBUFFER", "", "No such device or address"},
        {"a missing path under /dev", "FRAMEBUFFER", "/dev/fb1",
         "No such file or directory" + fbtest::NOT_MADE_UNDER_DEV},
        {"a console that is a directory", "FBDEMO_CONSOLE", "", "Is a directory"},
        {"a missing console under /dev", "FBDEMO_CONSOLE", "/dev/tty1",
         "No such file or directory" + fbtest::NOT_MADE_UNDER_DEV},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DemoDir d;
        // Run by a user of no privilege where the test has root, so that modes hold.
        std::vector<std::string> prefix;
        const std::string what = row.name;
        std::string path = !row.path.empty()   ? row.path
                           : what == "missing" ? d.dir.file("no/device")
                                               : d.dir.file("device");
        if (what == "a directory" || what == "a console that is a directory") {
            std::filesystem::create_directory(path);
        } else if (what == "no permission") {
            fbtest::write_file(path, "");
            chmod(path.c_str(), 0444);
            if (geteuid() == 0) {
                chmod(d.dir.path().c_str(), 0755);
                fbtest::write_file(d.console(), "");
                chmod(d.console().c_str(), 0666);
                prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            }
        } else if (what == "a device without a driver") {
            // Major 240 is for local, experimental use: no driver of this machine serves it.
            if (mknod(path.c_str(), S_IFCHR | 0600, makedev(240, 0)) != 0) {
                std::printf("skipped: no device node can be made here\n");
                continue;
            }
        }
        if (!row.path.empty()) {
            if (std::filesystem::exists(path) || std::filesystem::is_symlink(path)) {
                std::printf("skipped: this machine has %s\n", path.c_str());
                continue;
            }
            // A private /dev, so that nothing of this machine's can be touched, where that is
            // possible (root); otherwise the path is missing here and stays so.
            if (private_dev_possible()) {
                prefix = {"/usr/bin/unshare", "-m", "--propagation", "private",
                          "/bin/sh",          "-c", IN_PRIVATE_DEV,  path};
            }
        }
        const bool device_row = std::string(row.variable) == "FRAMEBUFFER";
        const fbtest::Env env = {{"FRAMEBUFFER", device_row ? path : d.framebuffer()},
                                 {"FBDEMO_CONSOLE", device_row ? d.console() : path}};
        fbtest::RunResult r;
        if (prefix.empty()) {
            r = fbtest::run_program(FBDEMO_BIN, {}, d.dir.path(), env);
        } else {
            std::vector<std::string> args(prefix.begin() + 1, prefix.end());
            for (const std::string& word : fbtest::emulator_prefix()) {
                args.push_back(word);
            }
            args.push_back(FBDEMO_BIN);
            r = fbtest::run_program(prefix[0], args, d.dir.path(), env);
        }
        const std::string out = device_row ? fbtest::framebuffer_fail_lines(path, row.why)
                                           : fbtest::console_fail_lines(path, row.why);
        EXPECT_EQ(r.out, out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 1);
        if (!row.path.empty() && prefix.empty()) {
            EXPECT_FALSE(std::filesystem::exists(path)) << path << " was created";
        }
    }
}

// Writes to the frame buffer and the console are never examined: a device that refuses every
// byte changes nothing in what the program prints or how it ends, and the whole show plays.
TEST(Devices, DevicesThatFailEveryWriteStillEndTheShowNormally) {
    for (const char* variable : {"FRAMEBUFFER", "FBDEMO_CONSOLE"}) {
        DemoDir d;
        for (const char* name : {"Prologue.txt", "Welcome.bmp", "Ending.bmp", "Tiles_1.bmp"}) {
            std::filesystem::copy_file(std::string(FBDEMO_BINARY_DIR "/run/") + name,
                                       d.dir.file(name));
        }
        const auto r = fbtest::run_fbdemo(d, {"-D", "64", "48"}, {{variable, "/dev/full"}});
        EXPECT_EQ(r.out, fbtest::resolution_line(64, 48) +
                             fbtest::startup_lines(Prologue::Present) +
                             fbtest::loading_lines(d.dir.path()))
            << variable;
        EXPECT_EQ(r.err, "") << variable;
        EXPECT_EQ(r.exit_code, 0) << variable;
    }
}

// The console may be a FIFO: the program writes the prologue and the escape sequences
// through it like through the real console.
TEST(Devices, ConsoleCanBeAFifo) {
    DemoDir d;
    const std::string fifo = d.dir.file("console.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fbtest::write_file(d.dir.file("Prologue.txt"), "through a pipe\n");
    const auto r = fbtest::run_fbdemo(d, {}, {{"FBDEMO_CONSOLE", fifo}});
    std::string got;
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(reader, buf, sizeof buf)) > 0) {
        got.append(buf, static_cast<size_t>(n));
    }
    close(reader);
    EXPECT_EQ(r.out, normal_run(d, Prologue::Present));
    EXPECT_EQ(got, "through a pipe\n" + fbtest::CONSOLE_RECONF);
}

// Or a pty, as a terminal emulator would show the console. The pty is made raw so that the
// bytes arrive untranslated.
TEST(Devices, ConsoleCanBeAPty) {
    DemoDir d;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        GTEST_SKIP() << "this machine offers no pseudo-terminals";
    }
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave_path = ptsname(master);
    const int slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    fbtest::write_file(d.dir.file("Prologue.txt"), "on a terminal\n%s\n");

    const auto r = fbtest::run_fbdemo(d, {}, {{"FBDEMO_CONSOLE", slave_path}});
    EXPECT_EQ(r.out, normal_run(d, Prologue::Present));
    const std::string want = "on a terminal\n%s\n" + fbtest::CONSOLE_RECONF;
    std::string got;
    char buf[4096];
    pollfd p{master, POLLIN, 0};
    while (got.size() < want.size() && poll(&p, 1, 2000) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<size_t>(n));
    }
    close(slave);
    close(master);
    EXPECT_EQ(got, want);
}

// Frame sizes that exhaust memory, though their byte count fits 32 bits, are refused by the
// allocation itself. Address space is limited for the program alone; a sanitizer build
// reserves more address space than any such limit allows, so it skips this case, and so does
// a cross build whose programs run under qemu-arm.
TEST(Devices, FrameTooLargeForMemoryPrintsTheFailLine) {
#if defined(FBDEMO_TEST_ASAN)
    GTEST_SKIP() << "address-space limits do not apply to sanitizer builds";
#else
    if (!fbtest::emulator_prefix().empty()) {
        // The emulator itself reserves more address space than the limit allows.
        GTEST_SKIP() << "address-space limits do not apply under an emulator";
    }
    DemoDir d;
    const auto r = fbtest::run_program(
        "/bin/sh", {"-c", "ulimit -v 262144 && exec \"$0\" -D 20000 20000", FBDEMO_BIN},
        d.dir.path(), {{"FRAMEBUFFER", d.framebuffer()}, {"FBDEMO_CONSOLE", d.console()}});
    // What the heap refused, or what the machine's free memory would not give.
    const std::string start =
        fbtest::resolution_line(20000, 20000) + fbtest::startup_lines(Prologue::Missing);
    const std::string by_heap =
        start + fbtest::frame_bitmap_fail_lines(20000, 20000, "more than the heap could give");
    EXPECT_TRUE(r.out == by_heap || (r.out.starts_with(start) &&
                                     r.out.ends_with(" bytes that this process may still have\n")))
        << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1);
#endif
}

// The prologue reaches the console as data, byte for byte, in chunks of at most 99 bytes,
// followed by the 17 bytes that turn blanking and the cursor off.
struct PrologueCase {
    const char* name;
    std::string text;
};

void PrintTo(const PrologueCase& c, std::ostream* os) {
    *os << c.name;
}

std::string all_byte_values() {
    std::string s;
    for (int round = 0; round < 3; round++) {
        for (int b = 0; b < 256; b++) {
            s += static_cast<char>(b);
        }
    }
    return s;
}

class PrologueCopy : public testing::TestWithParam<PrologueCase> {};

TEST_P(PrologueCopy, ReachesTheConsoleByteForByte) {
    DemoDir d;
    fbtest::write_file(d.dir.file("Prologue.txt"), GetParam().text);
    const auto r = fbtest::run_fbdemo(d, {});
    EXPECT_EQ(r.out, normal_run(d, Prologue::Present));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fbtest::read_file(d.console()), GetParam().text + fbtest::CONSOLE_RECONF);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrologueCopy,
    testing::Values(PrologueCase{"Empty", ""}, PrologueCase{"Lines", "Welcome\nto the show\n"},
                    PrologueCase{"NoFinalNewline", "last line"},
                    PrologueCase{"OnlyNewlines", "\n\n\n"}, PrologueCase{"CrLf", "dos\r\nline\r\n"},
                    PrologueCase{"Chunk98", std::string(98, 'a') + "\n" + std::string(98, 'b')},
                    PrologueCase{"Chunk99", std::string(99, 'a') + "\n" + std::string(99, 'b')},
                    PrologueCase{"Chunk100",
                                 std::string(100, 'a') + "\n" + std::string(198, 'b') + "\n"},
                    PrologueCase{"Line250", std::string(250, 'x') + "\nafter\n"},
                    PrologueCase{"LongText", std::string(100000, 'y') + "\n"},
                    PrologueCase{"PercentSigns", "%d %s %n %x %% %999999s %\n%"},
                    PrologueCase{"EscapeSequences", "\033[2J\033[31mred\033[0m\\n\n"},
                    PrologueCase{"NulBytes", std::string("a\0b\0\0c\n\0", 8)},
                    PrologueCase{"AllByteValues", all_byte_values()}),
    [](const testing::TestParamInfo<PrologueCase>& info) { return info.param.name; });

TEST(PrologueCopy, MissingFileIsReportedAndStartUpGoesOn) {
    DemoDir d;
    const auto r = fbtest::run_fbdemo(d, {});
    EXPECT_EQ(r.out, normal_run(d, Prologue::Missing));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, fbtest::show_outcome_without_pictures(d.dir.path()).exit_code);
    EXPECT_EQ(fbtest::read_file(d.console()), fbtest::CONSOLE_RECONF);
}

}  // namespace
