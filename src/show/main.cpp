#include "demo.h"

int main(int args, char** arg) {
    return demo_main(args, arg);
}
