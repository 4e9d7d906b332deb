// The command line of fbdemo, run as a user would, with the devices served by files in a
// temporary directory. Standard output is compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fbdemo_output.h"

namespace {

using fbtest::DemoDir;
using fbtest::Prologue;

// A single argument ends the program before any device is opened; only a help request
// prints something, and only a help request ends with status 0.
struct LoneArgumentCase {
    std::string arg;
    std::string out;
    int exit_code;
};

void PrintTo(const LoneArgumentCase& c, std::ostream* os) {
    *os << '"' << c.arg << '"';
}

class LoneArgument : public testing::TestWithParam<LoneArgumentCase> {};

TEST_P(LoneArgument, EndsBeforeAnyDevice) {
    const auto& c = GetParam();
    DemoDir d;
    const auto r = fbtest::run_fbdemo(d, {c.arg});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_FALSE(std::filesystem::exists(d.console()));
    EXPECT_FALSE(std::filesystem::exists(d.framebuffer()));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, LoneArgument,
    testing::Values(LoneArgumentCase{"-h", fbtest::USAGE_LINE, 0},
                    LoneArgumentCase{"-help", fbtest::USAGE_LINE, 0}, LoneArgumentCase{"-x", "", 1},
                    LoneArgumentCase{"-H", "", 1}, LoneArgumentCase{"--help", "", 1},
                    LoneArgumentCase{"-h ", "", 1}, LoneArgumentCase{"-D", "", 1},
                    LoneArgumentCase{"800", "", 1}, LoneArgumentCase{"", "", 1}));

// Every other command line starts up; "-D"/"-d" with exactly two values sets the frame size
// by the "%i" conversion (sign, octal after 0, hex after 0x, stop at the first unfit
// character; a value that does not begin with a number keeps its default), and everything
// else is ignored. A size the frame bitmap cannot have ends with the frame-bitmap FAIL line.
struct StartupCase {
    std::vector<std::string> args;
    std::optional<std::pair<int, int>> resolution;  // the "New resolution" line, if any
    bool frame_created;
};

void PrintTo(const StartupCase& c, std::ostream* os) {
    for (const auto& a : c.args) {
        *os << '"' << a << "\" ";
    }
}

class CommandLine : public testing::TestWithParam<StartupCase> {};

TEST_P(CommandLine, PrintsTheResolutionAndStartsUp) {
    const auto& c = GetParam();
    DemoDir d;
    const auto r = fbtest::run_fbdemo(d, c.args);

    std::string expected;
    if (c.resolution) {
        expected += fbtest::resolution_line(c.resolution->first, c.resolution->second);
    }
    expected += fbtest::startup_lines(Prologue::Missing);
    if (c.frame_created) {
        const auto show = fbtest::show_outcome_without_pictures(d.dir.path());
        expected += show.out;
        EXPECT_EQ(r.exit_code, show.exit_code);
    } else {
        ASSERT_TRUE(c.resolution) << "a frame that is not made has a size";
        expected += fbtest::frame_bitmap_fail_lines(c.resolution->first, c.resolution->second);
        EXPECT_EQ(r.exit_code, 1);
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.signal, 0);
    // Start-up reconfigured the console before the frame bitmap was made, in every case.
    EXPECT_EQ(fbtest::read_file(d.console()), fbtest::CONSOLE_RECONF);
}

constexpr std::pair<int, int> DEFAULT_SIZE{1680, 1050};

INSTANTIATE_TEST_SUITE_P(Ignored, CommandLine,
                         testing::Values(StartupCase{{}, std::nullopt, true},
                                         StartupCase{{"-D", "800"}, std::nullopt, true},
                                         StartupCase{{"-h", "-help"}, std::nullopt, true},
                                         StartupCase{{"-X", "800", "600"}, std::nullopt, true},
                                         StartupCase{{"-Dx", "800", "600"}, std::nullopt, true},
                                         StartupCase{{"D", "800", "600"}, std::nullopt, true},
                                         StartupCase{{"-D", "800", "600", "1"}, std::nullopt, true},
                                         StartupCase{
                                             {"-D", "0", "0", "0", "0"}, std::nullopt, true}));

INSTANTIATE_TEST_SUITE_P(
    Resolution, CommandLine,
    testing::Values(StartupCase{{"-D", "800", "600"}, std::pair{800, 600}, true},
                    StartupCase{{"-d", "0x320", "0x258"}, std::pair{800, 600}, true},
                    StartupCase{{"-D", "0X20", "010"}, std::pair{32, 8}, true},
                    StartupCase{{"-D", " \t+64", "+48"}, std::pair{64, 48}, true},
                    StartupCase{{"-D", "64px", "48.9"}, std::pair{64, 48}, true},
                    StartupCase{{"-D", "1e3", "0x10g"}, std::pair{1, 16}, true},
                    StartupCase{{"-D", "0777", "09"}, std::pair{511, 0}, false},
                    StartupCase{{"-D", "abc", "600"}, std::pair{1680, 600}, true},
                    StartupCase{{"-D", "640", ""}, std::pair{640, 1050}, true},
                    StartupCase{{"-D", "+", "- 5"}, DEFAULT_SIZE, true},
                    StartupCase{{"-d", "x10", "--5"}, DEFAULT_SIZE, true}));

INSTANTIATE_TEST_SUITE_P(
    Unfit, CommandLine,
    testing::Values(
        StartupCase{{"-D", "0", "600"}, std::pair{0, 600}, false},
        StartupCase{{"-D", "800", "0x"}, std::pair{800, 0}, false},
        StartupCase{{"-D", "-800", "600"}, std::pair{-800, 600}, false},
        StartupCase{{"-D", "800", "-0x258"}, std::pair{800, -600}, false},
        StartupCase{{"-D", "-1", "-1"}, std::pair{-1, -1}, false},
        StartupCase{{"-D", "46341", "46341"}, std::pair{46341, 46341}, false},
        StartupCase{{"-D", "65536", "32768"}, std::pair{65536, 32768}, false},
        StartupCase{{"-D", "0x7fffffff", "0x7fffffff"}, std::pair{2147483647, 2147483647}, false},
        // Beyond the 32-bit range a value saturates, as "%i" does on the board.
        StartupCase{{"-D", "99999999999", "1"}, std::pair{2147483647, 1}, false},
        StartupCase{{"-D", "4", "-99999999999"}, std::pair{4, -2147483647 - 1}, false}));

}  // namespace
