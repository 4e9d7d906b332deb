// The tools answer --help and --version with status 0 and touch no device: the frame buffer
// they would default to is a path that does not exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
