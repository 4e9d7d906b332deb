/*
 * Decides which vector code may run from three inputs: the build target, what the processor
 * reports, and the environment switches. Each environment or processor lookup sits in a
 * function-local static, so changing a variable after the first call has no effect.
 */
#include "gfx_cpu.h"

#include <cstdlib>
#include <cstring>

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

bool gfx_vector_enabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("FBDEMO_NO_SIMD");
        return v == nullptr || v[0] == '\0' || std::strcmp(v, "0") == 0;
    }();
    return enabled;
}

bool gfx_use_neon() {
#if defined(__ARM_NEON) && defined(__arm__) && defined(__linux__)
    // A 32-bit ARM processor may lack NEON, so the kernel's capability bits are asked here.
    static const bool has_neon = (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
    return has_neon && gfx_vector_enabled();
#elif defined(__ARM_NEON) && defined(__aarch64__)
    return gfx_vector_enabled();
#else
    return false;
#endif
}

bool gfx_use_avx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    // FBDEMO_NO_AVX2=1 keeps the SSE2 code, so that it is tested on AVX2 machines too.
    static const bool has_avx2 = [] {
        const char* v = std::getenv("FBDEMO_NO_AVX2");
        const bool refused = v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
        return !refused && __builtin_cpu_supports("avx2") != 0;
    }();
    return has_avx2 && gfx_vector_enabled();
#else
    return false;
#endif
}
