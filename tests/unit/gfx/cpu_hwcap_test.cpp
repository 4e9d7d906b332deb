// What the kernel reports of the processor decides the NEON code: it runs where the hardware
// capabilities (AT_HWCAP) include NEON, and the plain code runs where they do not, or where
// the kernel reports nothing at all.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx_cpu.h"

#if defined(__linux__) && (defined(__arm__) || defined(__aarch64__))
#include <asm/hwcap.h>
#endif

TEST(VectorChoice, NeonOnlyWhereTheKernelReportsIt) {
    EXPECT_FALSE(gfx_hwcap_neon(0));  // a kernel that hides the entry
    constexpr unsigned long all = ~0ul;
#if defined(__linux__) && defined(__arm__)
    const struct {
        unsigned long hwcap;
        bool neon;
    } cases[] = {
        {HWCAP_NEON, true},
        {all, true},
        {all & ~static_cast<unsigned long>(HWCAP_NEON), false},
        // qemu's Cortex-A9, and the same with neon=off: VFPv3 with 32 registers either way.
        {0x8b8d7, true},
        {0x8a8d7, false},
        // A Tegra 2 kind of processor: VFPv3-D16, no NEON.
        {HWCAP_HALF | HWCAP_THUMB | HWCAP_FAST_MULT | HWCAP_VFP | HWCAP_EDSP | HWCAP_TLS |
             HWCAP_VFPv3 | HWCAP_VFPv3D16,
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gfx_hwcap_neon(c.hwcap), c.neon) << std::hex << c.hwcap;
    }
#elif defined(__linux__) && defined(__aarch64__)
    EXPECT_TRUE(gfx_hwcap_neon(HWCAP_FP | HWCAP_ASIMD));
    EXPECT_TRUE(gfx_hwcap_neon(all));
    EXPECT_FALSE(gfx_hwcap_neon(HWCAP_FP));
    EXPECT_FALSE(gfx_hwcap_neon(all & ~static_cast<unsigned long>(HWCAP_ASIMD)));
#else
    EXPECT_FALSE(gfx_hwcap_neon(all));  // no other processor family has NEON
#endif
}

// The suite runs this binary on several processor models and says, in FBDEMO_TEST_EXPECT_ISA,
// which set each run must choose: "NEON" on a model with NEON, "C" on one without (or with
// FBDEMO_NO_SIMD set). Where it says nothing there is nothing to compare.
TEST(VectorChoice, ChosenSetIsTheOneThisRunExpects) {
    const char* expected = std::getenv("FBDEMO_TEST_EXPECT_ISA");
    if (expected == nullptr || expected[0] == '\0') {
        GTEST_SKIP() << "FBDEMO_TEST_EXPECT_ISA is not set";
    }
    EXPECT_STREQ(gfx_isa_name(gfx_isa_chosen()), expected);
}
