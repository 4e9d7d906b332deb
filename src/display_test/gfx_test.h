// The display test harness: a gradient test pattern, then the fire timed on a 1680 x 1050 screen.
#pragma once

#include <cstdint>

int gfx_test_main(int args, char** arg);
int32_t Test_Screen(int32_t* buffer, int32_t Screen_wide, int32_t Screen_height);
int32_t Clear_Buffer(int32_t* buffer, int32_t Screen_wide, int32_t Screen_height);
