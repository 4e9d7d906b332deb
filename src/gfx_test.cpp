// Placeholder until the display test harness lands.
#include "gfx_test.h"

int gfx_test_main(int, char**) { return 1; }
