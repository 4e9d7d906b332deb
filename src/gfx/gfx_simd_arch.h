// The vector instruction set that the fast paths are compiled for: x86-64 always has SSE2
// (AVX2 is chosen at run time), armhf builds have NEON. Neither: the fast paths are plain C++.
#pragma once

#if defined(__x86_64__)
#include <immintrin.h>
#define FBDEMO_X86 1
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#define FBDEMO_NEON 1
#endif
