#include "gfx_test.h"

int main(int args, char** arg) {
    return gfx_test_main(args, arg);
}
