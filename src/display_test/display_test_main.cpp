#include <cstdio>

#include "gfx_test.h"

int main(int args, char** arg) {
    // Each line reaches a pipe or the journal when it is printed (see the show's entry).
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    return gfx_test_main(args, arg);
}
