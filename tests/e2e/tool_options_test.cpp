// The tools answer --help and --version with status 0 and touch no device: the frame buffer
// they would default to is a path that does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

TEST(ToolOptions, HelpAndVersionPrintAndEnd) {
    fbtest::TempDir dir;
    const fbtest::Env env = {{"FRAMEBUFFER", dir.file("missing")},
                             {"FBDEMO_CONSOLE", dir.file("missing-console")}};
    int tried = 0;
    for (const char* tool :
         {"fbdemo-fbmode", "fbdemo-sink", "fbdemo-tile", "fbdemo-view", "make_pictures"}) {
        const std::string bin = std::string(FBDEMO_BINARY_DIR "/") + tool;
        if (!std::filesystem::exists(bin)) {
            continue;  // a tool this build leaves out
        }
        tried++;
        for (const char* help : {"--help", "-h"}) {
            const auto r = fbtest::run_program(bin, {help}, dir.path(), env);
            EXPECT_EQ(r.exit_code, 0) << tool << " " << help << ": " << r.err;
            EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << tool << " " << help << ": " << r.out;
        }
        const auto r = fbtest::run_program(bin, {"--version"}, dir.path(), env);
        EXPECT_EQ(r.exit_code, 0) << tool;
        EXPECT_EQ(r.out, std::string(tool) + " " FBDEMO_VERSION "\n");
        EXPECT_EQ(r.err, "") << tool;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    EXPECT_GE(tried, 3);
}

// Every tool that takes sizes reads them the one way and refuses any other text with the same
// message, naming its own bound.
TEST(ToolOptions, ASizeThatIsNoWholeNumberInRangeIsRefused) {
    struct Row {
        const char* tool;
        std::vector<std::string> args;
        const char* refused;
        const char* most;
    };
    const Row rows[] = {
        {"fbdemo-tile", {"--size", "0", "4", "--tile", "1", "1", "in", "out"}, "0", "65535"},
        {"fbdemo-tile",
         {"--size", "8", "4", "--tile", "1", "65536", "in", "out"},
         "65536",
         "65535"},
        {"fbdemo-tile", {"--size", "8", " 4", "--tile", "1", "1", "in", "out"}, " 4", "65535"},
        {"fbdemo-sink", {"--size", "640", "4x", "--no-output"}, "4x", "65535"},
        {"fbdemo-sink", {"--size", "-1", "480", "--no-output"}, "-1", "65535"},
        {"fbdemo-view", {"--size", "16385", "10", "frames"}, "16385", "16384"},
        {"fbdemo-view", {"--size", "10", "", "frames"}, "", "16384"},
    };
    fbtest::TempDir dir;
    for (const Row& row : rows) {
        const std::string bin = std::string(FBDEMO_BINARY_DIR "/") + row.tool;
        if (!std::filesystem::exists(bin)) {
            continue;  // a tool this build leaves out
        }
        const auto r = fbtest::run_program(bin, row.args, dir.path());
        EXPECT_EQ(r.exit_code, 1) << row.tool << " " << row.refused;
        EXPECT_EQ(r.err, std::string(row.tool) + ": a size wants a whole number from 1 to " +
                             row.most + ", not '" + row.refused + "'\n");
        EXPECT_EQ(r.out, "") << row.tool;
    }
}
