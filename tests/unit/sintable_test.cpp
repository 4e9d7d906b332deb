#include <gtest/gtest.h>

#include <cmath>

#include "demo.h"

TEST(SinTable, MatchesTruncatedSineExceptAtTheQuarterTurns) {
    Init_SinTable();
    for (int i = 0; i < 1024; i++) {
        int expect = static_cast<int>(std::trunc(1024.0 * std::sin(i * 2.0 * M_PI / 1024.0)));
        if (i == 256) expect = 1023;
        if (i == 768) expect = -1023;
        EXPECT_EQ(sin_table[i], expect) << "entry " << i;
    }
}
