// Inner parts of the display test harness, reachable from the tests: the clock it reads and
// the arithmetic of its timing lines. Not part of the harness's public interface.
#pragma once

#include <cstdint>
#include <ctime>

// The processor-time clock that every timing of the harness reads: std::clock, 1000000 ticks
// per second. Tests put a scripted clock here and restore this one afterwards.
extern std::clock_t (*gfx_test_clock)();
std::clock_t gfx_test_processor_clock();

// The ticks from reading `from` to reading `to`. Taken modulo the width of clock_t, so a
// clock that wraps (a 32-bit clock_t wraps after about 36 minutes of processor time) still
// gives the right interval.
std::clock_t gfx_test_ticks_between(std::clock_t from, std::clock_t to);

// A tick interval in whole milliseconds: ticks * 1000 / 1000000, truncated toward zero.
int32_t gfx_test_ms(std::clock_t ticks);

// The rate report after ten fire passes: the interval since time_10f, which restarts the
// measurement, printed as "fps: N" with N = 10000 / ms, or, when the ten passes took less
// than a millisecond, as "fps 10 frame in ms: 0".
void gfx_test_rate_report(std::clock_t& time_10f);
