// The one place where vector code is chosen. Vector code runs only where it was compiled in
// and the processor reports it; FBDEMO_NO_SIMD=1 in the environment switches it off, so the
// plain code can be proven equal to it.
#pragma once

// True unless FBDEMO_NO_SIMD is set to a non-empty value other than "0". Read once.
bool gfx_vector_enabled();
// True when NEON code was compiled in, the processor has NEON and vector code is enabled.
bool gfx_use_neon();
// True on x86-64 when the processor has AVX2 and vector code is enabled. SSE2, part of every
// x86-64 processor, needs no check: it is used whenever vector code is enabled.
// FBDEMO_NO_AVX2=1 in the environment keeps the SSE2 code.
bool gfx_use_avx2();
