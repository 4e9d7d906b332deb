// The single-precision sine series that the sine table is filled from.
#include "lutsin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// The quarter turn: its single-precision angle lies just above pi/2, and the series gives
// the float just below 1.0 there, so the entry is 1023, not 1024.
TEST(LUTSin, QuarterTurnGivesTheFloatBelowOne) {
    const float angle = static_cast<float>(256.0 * (2.0 * Pi) * (1.0 / 1024.0));
    EXPECT_EQ(static_cast<double>(angle), 1.5707963705062866);
    EXPECT_EQ(LUTSin_Sin(angle), 0.99999994f);
    EXPECT_EQ(LUTSin_Sin(angle), std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(LUTSin_Sin(-angle), -0.99999994f);
}

TEST(LUTSin, Factorials) {
    const std::pair<int32_t, double> cases[] = {{-5, 1.0}, {0, 1.0},   {1, 1.0},
                                                {2, 2.0},  {5, 120.0}, {17, 355687428096000.0}};
    for (const auto& [n, value] : cases) {
        EXPECT_EQ(LUTSin_xx_2(n), value) << n << "!";
    }
}

// Negative phases are folded onto positive ones: the result is exactly the negation.
TEST(LUTSin, SineIsOddWithinFourTurns) {
    std::vector<float> phases = {0.0f,
                                 1e-30f,
                                 0.5f,
                                 1.0f,
                                 static_cast<float>(Pi),
                                 static_cast<float>(2 * Pi),
                                 static_cast<float>(8 * Pi) - 0.01f};
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; i++) {
        seed = seed * 1103515245u + 12345u;
        phases.push_back(static_cast<float>((seed >> 8) * (8.0 * Pi / 16777216.0)));
    }
    for (float x : phases) {
        EXPECT_EQ(LUTSin_Sin(-x), -LUTSin_Sin(x)) << "phase " << x;
    }
}

// The series is the sine on 0 ... pi to single precision; larger phases are reduced by up
// to three whole turns and the second half turn is folded with a change of sign.
TEST(LUTSin, FollowsTheSineOverFourTurns) {
    for (int i = 0; i <= 4000; i++) {
        const float x = static_cast<float>(i * (Pi / 4000.0));
        EXPECT_NEAR(LUTSin_Sin2(x), std::sin(static_cast<double>(x)), 5e-7) << "phase " << x;
    }
    for (int i = 0; i < 4000; i++) {
        const float x = static_cast<float>(i * (8.0 * Pi / 4000.0));
        EXPECT_NEAR(LUTSin_Sin(x), std::sin(static_cast<double>(x)), 4e-6) << "phase " << x;
    }
    // The float nearest pi lies above the double pi, so it is folded: a tiny negative sine.
    const float pi_f = static_cast<float>(Pi);
    EXPECT_EQ(LUTSin_Sin(pi_f), -static_cast<float>(static_cast<double>(pi_f) - Pi));
    EXPECT_LT(LUTSin_Sin(pi_f), 0.0f);
}
