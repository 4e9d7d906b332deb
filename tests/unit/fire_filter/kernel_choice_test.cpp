// The fire's kernel sets follow the library's: one for one, each over the library's set of
// its instruction set, and the fire runs the set that the library chose. The choice itself,
// under every setting of the switches, is held by the graphics module's tests; this binary
// runs as built, again with FBDEMO_NO_SIMD=1 and, on 32-bit ARM, on a processor without NEON.
#include <gtest/gtest.h>

#include "fire_filter_variants.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"

TEST(VectorChoice, TheFireRunsTheLibrarysChoice) {
    const auto& gfx = gfx_kernel_table();
    const auto& fire = fire_kernel_table();
    ASSERT_EQ(fire.sets().size(), gfx.sets().size());
    for (size_t i = 0; i < gfx.sets().size(); i++) {
        EXPECT_EQ(fire.sets()[i]->gfx, gfx.sets()[i]) << "set " << i;
    }
    ASSERT_EQ(fire.chosen == nullptr, gfx.chosen == nullptr);
    if (fire.chosen != nullptr) {
        EXPECT_EQ(fire.chosen->gfx, gfx.chosen) << gfx_isa_name(gfx.chosen->isa);
    }
}
