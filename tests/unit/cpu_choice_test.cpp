// Which code runs: the vector code only where it was compiled in and the processor has it,
// and never with FBDEMO_NO_SIMD set (the novec. run of this binary).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "gfx_blit_variants.h"
#include "gfx_cpu.h"

#if defined(__arm__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

bool switched_off_by_environment() {
    const char* v = std::getenv("FBDEMO_NO_SIMD");
    return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

}  // namespace

TEST(VectorChoice, SwitchFollowsTheEnvironment) {
    EXPECT_EQ(gfx_vector_enabled(), !switched_off_by_environment());
    if (switched_off_by_environment()) {
        EXPECT_FALSE(gfx_use_neon());
    }
}

// On the board build the row blend's NEON code is the one chosen, unless switched off. The
// emulated Cortex-A9 reports NEON like the real processor does.
TEST(VectorChoice, NeonIsChosenOnArmUnlessSwitchedOff) {
#if defined(FBDEMO_HAVE_NEON) && defined(__arm__) && defined(__linux__)
    EXPECT_NE(getauxval(AT_HWCAP) & HWCAP_NEON, 0u);
    EXPECT_EQ(gfx_use_neon(), !switched_off_by_environment());
#elif defined(FBDEMO_HAVE_NEON)
    EXPECT_EQ(gfx_use_neon(), !switched_off_by_environment());
#else
    EXPECT_FALSE(gfx_use_neon());
#endif
}
