/*
 * Decides which vector code may run from three facts: what was compiled in, what the processor
 * reports and what the environment switches off. The cpu_has_ helpers settle the first two, and
 * the gfx_use_ functions add the environment before gfx_isa_chosen ranks the results. Each probe
 * and variable is read once into a function-local static, so changing the environment after the
 * first query has no effect.
 */
#include "gfx_cpu.h"

#include <cstdlib>
#include <cstring>

#include "gfx_simd_arch.h"

#if defined(__linux__) && (defined(__arm__) || defined(__aarch64__))
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

// Set to a non-empty value other than "0".
bool switched_on(const char* name) {
    const char* v = std::getenv(name);
    // Only the exact text "0" counts as off: "00", "no" and "false" all switch the option on.
    return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

// The NEON kernels run only where they were built and the kernel reports NEON; a kernel
// that reports nothing (getauxval gives 0) gets the plain code.
bool cpu_has_neon() {
#if defined(FBDEMO_NEON) && defined(__linux__)
    static const bool has_neon = gfx_hwcap_neon(getauxval(AT_HWCAP));
    return has_neon;
#else
    return false;
#endif
}

bool cpu_has_avx2() {
#if defined(FBDEMO_X86)
    static const bool has_avx2 = __builtin_cpu_supports("avx2") != 0;
    return has_avx2;
#else
    return false;
#endif
}

}  // namespace

bool gfx_hwcap_neon(unsigned long hwcap) {
#if defined(__linux__) && defined(__arm__)
    return (hwcap & HWCAP_NEON) != 0;
#elif defined(__linux__) && defined(__aarch64__)
    return (hwcap & HWCAP_ASIMD) != 0;
#else
    (void)hwcap;
    return false;
#endif
}

bool gfx_vector_enabled() {
    static const bool enabled = !switched_on("FBDEMO_NO_SIMD");
    return enabled;
}

bool gfx_use_neon() {
    return cpu_has_neon() && gfx_vector_enabled();
}

bool gfx_use_avx2() {
    static const bool allowed = !switched_on("FBDEMO_NO_AVX2");
    return allowed && cpu_has_avx2() && gfx_vector_enabled();
}

gfx_isa gfx_isa_chosen() {
    // AVX2 must be asked before SSE2, which any x86-64 processor passes; with FBDEMO_NO_AVX2=1
    // control falls through to SSE2.
    if (gfx_use_avx2()) {
        return gfx_isa::avx2;
    }
    if (gfx_use_neon()) {
        return gfx_isa::neon;
    }
#if defined(FBDEMO_X86)
    if (gfx_vector_enabled()) {
        return gfx_isa::sse2;
    }
#endif
    return gfx_isa::none;
}

bool gfx_isa_runs(gfx_isa isa) {
    switch (isa) {
        case gfx_isa::none:
            return true;
#if defined(FBDEMO_X86)
        case gfx_isa::sse2:
            return true;
#endif
        // No #if is needed here, since the helper answers false in builds without the code; SSE2
        // has no such helper.
        case gfx_isa::avx2:
            return cpu_has_avx2();
        case gfx_isa::neon:
            return cpu_has_neon();
        default:
            return false;
    }
}

const char* gfx_isa_name(gfx_isa isa) {
    switch (isa) {
        case gfx_isa::sse2:
            return "SSE2";
        case gfx_isa::avx2:
            return "AVX2";
        case gfx_isa::neon:
            return "NEON";
        default:
            return "C";
    }
}
