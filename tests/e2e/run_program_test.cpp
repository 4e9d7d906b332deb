// The tests' own way of starting a program, which every end-to-end test relies on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

// Regression: the child of the fork once set the environment and built its argument list
// itself. With another thread of the test allocating at the moment of the fork (the frame
// readers do), the child could find the allocator locked and spin forever; it happened under
// the sanitizer build, rarely (it takes a lock held for a few instructions, so this test does
// not catch the old code every time). The child now only redirects, changes directory and
// execs.
TEST(RunProgram, StartsProgramsWhileAnotherThreadAllocates) {
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop.load()) {
            std::vector<std::string> words(64, std::string(100, 'x'));
            words.clear();
        }
    });
    fbtest::TempDir dir;
    for (int i = 0; i < 200; i++) {
        const auto r = fbtest::run_program("/bin/sh", {"-c", "echo \"$FBDEMO_PROBE\""}, dir.path(),
                                           {{"FBDEMO_PROBE", std::to_string(i)}});
        ASSERT_EQ(r.exit_code, 0) << "run " << i;
        ASSERT_EQ(r.out, std::to_string(i) + "\n") << "run " << i;
    }
    stop = true;
    churn.join();
}

TEST(RunProgram, AnEmptyValueRemovesTheVariable) {
    setenv("FBDEMO_PROBE", "set", 1);
    fbtest::TempDir dir;
    const auto r = fbtest::run_program("/bin/sh", {"-c", "echo \"${FBDEMO_PROBE-unset}\""},
                                       dir.path(), {{"FBDEMO_PROBE", ""}});
    unsetenv("FBDEMO_PROBE");
    EXPECT_EQ(r.out, "unset\n");
}

}  // namespace
