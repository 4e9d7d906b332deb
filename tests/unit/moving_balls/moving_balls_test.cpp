/*
 * Checks that the reset clears the whole ball table, which is filled with other values first.
 */
#include <gtest/gtest.h>

#include "effect_moving_balls.h"

TEST(MovingBalls, InitZeroesAllTwelveIntegers) {
    static_assert(NUM_OF_BALLS == 4);
    static_assert(sizeof(table_balls) == 12 * sizeof(int32_t));
    for (int i = 0; i < NUM_OF_BALLS; i++) {
        // None of these is zero, so a field left unreset fails below.
        table_balls[i] = {i + 1, -(i + 7), 0x7FFFFFFF - i};
    }
    init_balls();
    moving_balls_xxx();  // does nothing
    const int32_t* words = &table_balls[0].x;
    for (int i = 0; i < 12; i++) {
        EXPECT_EQ(words[i], 0) << "integer " << i;
    }
}
