// The display test harness's pattern routines and the arithmetic of its timing lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "gfx_test.h"
#include "gfx_test_internal.h"
#include "stdout_capture.h"

namespace {

constexpr int WIDE = 1680;
constexpr int HIGH = 1050;

TEST(DisplayTestHarness, TestScreenPaintsTheGradient) {
    std::vector<int32_t> screen(WIDE * HIGH, -1);
    EXPECT_EQ(Test_Screen(screen.data(), WIDE, HIGH), 1);
    auto at = [&](int x, int y) { return screen[y * WIDE + x]; };
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(840, 525), 127 << 8 | 127);
    EXPECT_EQ(at(1679, 1049), 254 << 8 | 254);
    EXPECT_EQ(at(1679, 0), 254);
    EXPECT_EQ(at(0, 1049), 254 << 8);
    EXPECT_EQ(at(7, 0), 1);  // 7 * 255 / 1680 = 1.06
    EXPECT_EQ(at(6, 0), 0);
    for (int32_t p : screen) {
        ASSERT_EQ(p & static_cast<int32_t>(0xFFFF0000u), 0) << "red and alpha stay 0";
    }
}

TEST(DisplayTestHarness, TestScreenBoundsOnlyTheLoops) {
    // A 3 x 2 corner keeps the screen's stride of 1680; nothing else is touched.
    std::vector<int32_t> screen(WIDE * HIGH, -1);
    Test_Screen(screen.data(), 3, 2);
    EXPECT_EQ(screen[WIDE + 2], 0);
    EXPECT_EQ(screen[3], -1);
    EXPECT_EQ(screen[2 * WIDE], -1);
    // A width of 0 or less does nothing.
    Test_Screen(screen.data(), 0, HIGH);
    Test_Screen(screen.data(), -5, HIGH);
    EXPECT_EQ(screen[3], -1);
}

TEST(DisplayTestHarness, ClearBufferUsesItsWidthAsStride) {
    std::vector<int32_t> words(10, 9);
    EXPECT_EQ(Clear_Buffer(words.data(), 3, 2), 1);
    EXPECT_EQ(words, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 9, 9, 9, 9}));
}

TEST(DisplayTestHarness, MillisecondsTruncateTowardZero) {
    const struct {
        std::clock_t ticks;
        int32_t ms;
    } cases[] = {{0, 0},
                 {999, 0},
                 {1000, 1},
                 {1999, 1},
                 {250000, 250},
                 {-999, 0},
                 {-1000, -1},
                 // beyond 2.1 s the 32-bit product ticks * 1000 would overflow
                 {2147484, 2147},
                 {3000000, 3000}};
    for (const auto& c : cases) {
        EXPECT_EQ(gfx_test_ms(c.ticks), c.ms) << c.ticks << " ticks";
    }
}

TEST(DisplayTestHarness, TickIntervalsSurviveAWrappingClock) {
    constexpr std::clock_t top = std::numeric_limits<std::clock_t>::max();
    constexpr std::clock_t bottom = std::numeric_limits<std::clock_t>::min();
    EXPECT_EQ(gfx_test_ticks_between(top - 5, bottom + 4), 10);
    EXPECT_EQ(gfx_test_ticks_between(100, 350), 250);
}

// A clock that always reads `now`, put in place of the processor clock for one test.
std::clock_t g_now = 0;
std::clock_t scripted_clock() {
    return g_now;
}

struct ScriptedClock {
    ScriptedClock() { gfx_test_clock = scripted_clock; }
    ~ScriptedClock() { gfx_test_clock = gfx_test_processor_clock; }
};

TEST(DisplayTestHarness, RateLineThroughTheClock) {
    const struct {
        std::clock_t start, now;
        const char* line;
    } cases[] = {
        {1000, 1000 + 250000, "fps: 40\n"},       // 250 ms for ten frames
        {0, 1999, "fps: 10000\n"},                // 1 ms
        {5, 5 + 999, "fps 10 frame in ms: 0\n"},  // under a millisecond
        {7, 7, "fps 10 frame in ms: 0\n"},        // the pass that enters the fire
        {0, 3000000, "fps: 3\n"},                 // 3 s: 10000 / 3000
    };
    ScriptedClock scripted;
    for (const auto& c : cases) {
        std::clock_t time_10f = c.start;
        g_now = c.now;
        EXPECT_EQ(fbtest::capture_stdout([&] { gfx_test_rate_report(time_10f); }), c.line);
        EXPECT_EQ(time_10f, c.now) << "the next ten frames are measured from now";
    }
}

}  // namespace
