// Which code runs: the vector code only where it was compiled in and the processor has it,
// and never with FBDEMO_NO_SIMD set (the novec. run of this binary).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fire_filter_variants.h"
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

// Each table is filled from the same choice: with vector code off every operation runs its
// plain reference, and the sets that the equivalence tests run start with the plain one and
// hold the chosen one.
TEST(VectorChoice, TablesFollowTheChoice) {
    const gfx_isa isa = gfx_isa_chosen();
    EXPECT_TRUE(gfx_isa_runs(isa));
    if (switched_off_by_environment()) {
        EXPECT_EQ(isa, gfx_isa::none);
        EXPECT_EQ(fire_kernels_chosen(), nullptr);
    }
    const auto fire_sets = fire_kernel_sets();
    ASSERT_FALSE(fire_sets.empty());
    EXPECT_STREQ(fire_sets[0]->name, "C");
    if (isa != gfx_isa::none) {
        ASSERT_NE(fire_kernels_chosen(), nullptr);
        EXPECT_STREQ(fire_kernels_chosen()->name, gfx_isa_name(isa));
        EXPECT_NE(std::find(fire_sets.begin(), fire_sets.end(), fire_kernels_chosen()),
                  fire_sets.end());
    }
#if defined(__x86_64__)
    EXPECT_GE(fire_sets.size(), 2u);  // C and SSE2 at least, AVX2 where the processor has it
#endif
}
