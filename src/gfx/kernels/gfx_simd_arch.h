// Which vector instruction set this build has fast code for, the one family of macros that
// the per-instruction-set files and the tables test:
//   FBDEMO_X86  - x86-64: SSE2 always (part of the architecture), AVX2 in files of its own
//                 built with -mavx2 and chosen at run time;
//   FBDEMO_NEON - ARM with NEON (the board's armhf build).
// Neither: only the plain references are built. Each file includes its own intrinsics header.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define FBDEMO_X86 1
#elif defined(__ARM_NEON)
#define FBDEMO_NEON 1
#endif
