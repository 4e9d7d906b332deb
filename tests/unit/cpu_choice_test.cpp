// Which code runs: the vector code only where it was compiled in and the processor has it,
// and never with FBDEMO_NO_SIMD set (the novec. run of this binary).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fire_filter_variants.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_simd_arch.h"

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
#if defined(FBDEMO_NEON) && defined(__arm__) && defined(__linux__)
    EXPECT_NE(getauxval(AT_HWCAP) & HWCAP_NEON, 0u);
    EXPECT_EQ(gfx_use_neon(), !switched_off_by_environment());
#elif defined(FBDEMO_NEON)
    EXPECT_EQ(gfx_use_neon(), !switched_off_by_environment());
#else
    EXPECT_FALSE(gfx_use_neon());
#endif
}

// Each table is filled from the same choice: with vector code off every operation runs its
// plain reference (no table holds a kernel set, so no vector code can run), and the sets
// that the equivalence tests run start with the plain one and hold the chosen one.
TEST(VectorChoice, TablesFollowTheChoice) {
    const gfx_isa isa = gfx_isa_chosen();
    EXPECT_TRUE(gfx_isa_runs(isa));
    if (switched_off_by_environment()) {
        EXPECT_EQ(isa, gfx_isa::none);
    }
    const auto gfx_sets = gfx_kernel_table().sets();
    const auto fire_sets = fire_kernel_table().sets();
    ASSERT_FALSE(gfx_sets.empty());
    ASSERT_EQ(fire_sets.size(), gfx_sets.size());
    for (size_t i = 0; i < gfx_sets.size(); i++) {
        EXPECT_EQ(fire_sets[i]->gfx, gfx_sets[i]);  // the fire draws with the same set
    }
    EXPECT_EQ(gfx_sets[0]->isa, gfx_isa::none);
    if (isa == gfx_isa::none) {
        EXPECT_EQ(gfx_kernel_table().chosen, nullptr);
        EXPECT_EQ(fire_kernel_table().chosen, nullptr);
    } else {
        ASSERT_NE(gfx_kernel_table().chosen, nullptr);
        ASSERT_NE(fire_kernel_table().chosen, nullptr);
        EXPECT_EQ(gfx_kernel_table().chosen->isa, isa);
        EXPECT_EQ(fire_kernel_table().chosen->gfx, gfx_kernel_table().chosen);
        EXPECT_NE(std::find(gfx_sets.begin(), gfx_sets.end(), gfx_kernel_table().chosen),
                  gfx_sets.end());
    }
#if defined(FBDEMO_X86)
    EXPECT_GE(gfx_sets.size(), 2u);  // C and SSE2 at least, AVX2 where the processor has it
    EXPECT_EQ(gfx_sets[1]->isa, gfx_isa::sse2);
#elif defined(FBDEMO_NEON)
    ASSERT_EQ(gfx_sets.size(), 2u);
    EXPECT_EQ(gfx_sets[1]->isa, gfx_isa::neon);
#endif
}
