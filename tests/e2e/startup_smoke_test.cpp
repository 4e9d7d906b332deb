/*
 * Runs the built program with -help in a temporary directory, comparing its whole standard output.
 */
#include <gtest/gtest.h>

#include "test_support.h"

TEST(Startup, HelpPrintsTheUsageLineOnly) {
    fbtest::TempDir dir;
    const auto r = fbtest::run_program(FBDEMO_BIN, {"-help"}, dir.path());
    EXPECT_EQ(r.out, "command -D xres yres\n");
    EXPECT_EQ(r.exit_code, 0);
}
