#include <cstdio>

#include "demo_entry.h"

int main(int args, char** arg) {
    // Each status line reaches a pipe or the journal when it is printed, not when a buffer
    // fills or the program ends: a show that is killed or hangs still leaves its lines.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    return demo_main(args, arg);
}
