// The scenes' sine table: 1024 entries of the sine times 1024, truncated, filled from the
// single-precision series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "demo.h"

// Compares the table that Init_SinTable fills with the library sine, with a few listed values and
// with its own symmetries. Each test fills the table itself, so the tests can run in any order.
// The quarter turns are the exceptions: the single-precision series ends just below 1.0 there, so
// 1024 times it truncates to 1023, not 1024.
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
    // k stops at 255 so that both indexes stay inside the first half turn, 1 to 511.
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
    // A second call that skipped the filling would leave 99999 here and fail the comparison.
    sin_table[5] = 99999;
    Init_SinTable();
    EXPECT_EQ(std::vector<int32_t>(sin_table, sin_table + 1024), first);
}
