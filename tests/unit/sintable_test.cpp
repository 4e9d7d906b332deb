#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "demo.h"
#include "lutsin.h"

TEST(SinTable, MatchesTruncatedSineExceptAtTheQuarterTurns) {
    Init_SinTable();
    for (int i = 0; i < 1024; i++) {
        int expect = static_cast<int>(std::trunc(1024.0 * std::sin(i * 2.0 * M_PI / 1024.0)));
        if (i == 256)
            expect = 1023;
        if (i == 768)
            expect = -1023;
        EXPECT_EQ(sin_table[i], expect) << "entry " << i;
    }
}

TEST(SinTable, ListedEntries) {
    Init_SinTable();
    const std::pair<int, int> entries[] = {
        {0, 0},     {1, 6},   {2, 12},   {64, 391},   {128, 724},   {192, 946},  {256, 1023},
        {384, 724}, {512, 0}, {513, -6}, {640, -724}, {768, -1023}, {896, -724}, {1023, -6}};
    for (const auto& [index, value] : entries) {
        EXPECT_EQ(sin_table[index], value) << "entry " << index;
    }
}

TEST(SinTable, IsSymmetricAndStaysWithin1023) {
    Init_SinTable();
    for (int i = 0; i < 512; i++) {
        EXPECT_EQ(sin_table[i + 512], -sin_table[i]) << "entry " << i;
    }
    for (int k = 1; k <= 255; k++) {
        EXPECT_EQ(sin_table[256 + k], sin_table[256 - k]) << "k " << k;
    }
    for (int i = 0; i < 1024; i++) {
        EXPECT_LE(std::abs(sin_table[i]), 1023) << "entry " << i;
    }
}

TEST(SinTable, FillingAgainStoresTheSameValues) {
    Init_SinTable();
    std::vector<int32_t> first(sin_table, sin_table + 1024);
    sin_table[5] = 99999;
    Init_SinTable();
    EXPECT_EQ(std::vector<int32_t>(sin_table, sin_table + 1024), first);
}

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
