// The sine series: the one place where sines are computed, once, at start-up.
#pragma once

#include <cstdint>

inline constexpr double Pi = 3.1415926535897932384626433;

// Sine of any phase within four turns either way, in single precision.
float LUTSin_Sin(float Phase);
// The nine-term Taylor series of the sine, for phases in 0 ... Pi.
float LUTSin_Sin2(float Phase);
// n factorial, as a double (1.0 for n <= 1).
double LUTSin_xx_2(int32_t n);
