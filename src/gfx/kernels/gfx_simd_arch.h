// Which vector instruction set this build has fast code for, the one family of macros that
// the per-instruction-set files and the tables test:
//   FBDEMO_X86  - x86-64: SSE2 always (part of the architecture), AVX2 in files of its own
//                 built with -mavx2 and chosen at run time;
//   FBDEMO_NEON - ARM with NEON kernels: on arm64 always (Advanced SIMD is part of the
//                 architecture); on 32-bit ARM defined by the build for every file when it
//                 builds the NEON files (the only ones compiled for NEON, chosen at run time),
//                 or where the flags give NEON to every file.
// Neither: only the plain references are built. Each file includes its own intrinsics header.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define FBDEMO_X86 1
#elif defined(__ARM_NEON) && !defined(FBDEMO_NEON)
#define FBDEMO_NEON 1
#endif
