// Which code runs: the vector code only where it was compiled in and the processor has it,
// never with FBDEMO_NO_SIMD set, and never AVX2 with FBDEMO_NO_AVX2 set. The choice is made
// once per process, so each setting of the two variables is tried in a child process of its
// own (this binary again, which reports the kernel table and ends before any test runs).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_simd_arch.h"
#include "test_support.h"

#if defined(__linux__) && (defined(__arm__) || defined(__aarch64__))
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace {

// The child's report: the table's chosen set ("C" when none is) and the names of every set
// it holds, in order ("C,SSE2,AVX2").
std::string kernel_report() {
    const auto& table = gfx_kernel_table();
    std::string report =
        std::string("chosen ") + (table.chosen ? gfx_isa_name(table.chosen->isa) : "C") + "; sets ";
    for (size_t i = 0; i < table.sets().size(); i++) {
        report.append(i == 0 ? "" : ",").append(gfx_isa_name(table.sets()[i]->isa));
    }
    return report;
}

// Run with FBDEMO_REPORT_KERNELS=1, the binary prints the report and ends before main.
[[maybe_unused]] const bool reported_and_ended = [] {
    const char* v = std::getenv("FBDEMO_REPORT_KERNELS");
    if (v != nullptr && std::strcmp(v, "1") == 0) {
        std::printf("%s\n", kernel_report().c_str());
        std::fflush(stdout);
        std::exit(0);
    }
    return false;
}();

// What the processor has, read from the kernel's own account, not from the code's check.
[[maybe_unused]] bool processor_has_avx2() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line);
            std::string w;
            while (words >> w) {
                if (w == "avx2") {
                    return true;
                }
            }
            return false;
        }
    }
    return false;
}

// On ARM, whether the kernel reports NEON (Advanced SIMD on arm64).
[[maybe_unused]] bool processor_has_neon() {
#if defined(__linux__) && defined(__arm__)
    return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
#elif defined(__linux__) && defined(__aarch64__)
    return (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0;
#else
    return false;
#endif
}

// The sets that this build has and this processor runs, whatever the environment says.
std::string all_sets() {
#if defined(FBDEMO_X86)
    return processor_has_avx2() ? "C,SSE2,AVX2" : "C,SSE2";
#elif defined(FBDEMO_NEON)
    return processor_has_neon() ? "C,NEON" : "C";
#else
    return "C";
#endif
}

// The best set: with AVX2 allowed, and with it dropped.
std::string best(bool avx2_allowed) {
#if defined(FBDEMO_X86)
    return avx2_allowed && processor_has_avx2() ? "AVX2" : "SSE2";
#elif defined(FBDEMO_NEON)
    (void)avx2_allowed;
    return processor_has_neon() ? "NEON" : "C";
#else
    (void)avx2_allowed;
    return "C";
#endif
}

using Setting = std::optional<std::string>;  // a variable's value, or unset

std::string shown(const Setting& s) {
    std::string text = "unset";
    if (s) {
        text.assign(1, '"').append(*s).push_back('"');
    }
    return text;
}

std::string report_with(const Setting& no_simd, const Setting& no_avx2) {
    // env(1) unsets both and sets the row's values, so that an empty value is set, not removed.
    std::vector<std::string> args = {"-u", "FBDEMO_NO_SIMD", "-u", "FBDEMO_NO_AVX2",
                                     "FBDEMO_REPORT_KERNELS=1"};
    if (no_simd) {
        args.push_back("FBDEMO_NO_SIMD=" + *no_simd);
    }
    if (no_avx2) {
        args.push_back("FBDEMO_NO_AVX2=" + *no_avx2);
    }
    for (const std::string& word : fbtest::emulator_prefix()) {
        args.push_back(word);
    }
    args.push_back(FBDEMO_UNIT_TESTS_BIN);
    fbtest::TempDir dir;
    const auto r = fbtest::run_program("/usr/bin/env", args, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
}

}  // namespace

// A variable switches its code off when it is set to anything but "" or "0".
TEST(VectorChoice, EachSettingOfTheSwitchesChoosesItsKernels) {
    struct Row {
        Setting no_simd, no_avx2;
        std::string chosen;
    };
    const Setting unset;
    const std::string none = "C";
    const Row rows[] = {
        {unset, unset, best(true)},  {"", unset, best(true)},
        {"0", unset, best(true)},    {"1", unset, none},
        {"yes", unset, none},        {unset, "1", best(false)},
        {unset, "yes", best(false)}, {unset, "0", best(true)},
        {unset, "", best(true)},     {"1", "0", none},
        {"0", "1", best(false)},     {"yes", "yes", none},
    };
    for (const Row& row : rows) {
        std::ostringstream want;
        want << "chosen " << row.chosen << "; sets " << all_sets() << "\n";
        EXPECT_EQ(report_with(row.no_simd, row.no_avx2), want.str())
            << "FBDEMO_NO_SIMD " << shown(row.no_simd) << ", FBDEMO_NO_AVX2 " << shown(row.no_avx2);
    }
}

// The premises of the table above, on the processors that the builds run on: on ARM what the
// code finds is what the kernel reports (qemu's Cortex-A9 reports NEON, the same model with
// neon=off does not); on x86-64 likewise.
TEST(VectorChoice, TheProcessorHasWhatTheTableExpects) {
#if defined(FBDEMO_NEON)
    EXPECT_EQ(gfx_isa_runs(gfx_isa::neon), processor_has_neon());
#elif defined(FBDEMO_X86)
    EXPECT_EQ(gfx_isa_runs(gfx_isa::avx2), processor_has_avx2());
    EXPECT_TRUE(gfx_isa_runs(gfx_isa::sse2));
    EXPECT_FALSE(gfx_isa_runs(gfx_isa::neon));
#endif
    EXPECT_TRUE(gfx_isa_runs(gfx_isa::none));
}
