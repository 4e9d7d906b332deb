// A small global table of points in three dimensions, zero from program start.
#include "effect_moving_balls.h"

point_3d table_balls[NUM_OF_BALLS];

void init_balls() {
    for (point_3d& ball : table_balls) {
        ball.x = 0;
        ball.y = 0;
        ball.z = 0;
    }
}

// Takes nothing, returns nothing and has no effect: nothing in the program moves the balls.
void moving_balls_xxx() {}
