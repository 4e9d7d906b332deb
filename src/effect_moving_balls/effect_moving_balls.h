// A small global table of points in three dimensions.
#pragma once

#include <cstdint>

#define NUM_OF_BALLS 4

struct point_3d {
    int32_t x;
    int32_t y;
    int32_t z;
};

extern point_3d table_balls[NUM_OF_BALLS];

void init_balls();
void moving_balls_xxx();
