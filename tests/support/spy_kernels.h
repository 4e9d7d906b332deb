// A kernel set that counts its calls, for proving that fast code runs the set it is given.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "gfx_fast_variants.h"
#include "gfx_kernels.h"

namespace fbtest {

// How often the fast code called each kernel of the spy set below.
struct spy_calls {
    int fill = 0, set_alpha = 0, fade = 0, plan = 0, stretch = 0, keyed = 0;
};
inline spy_calls spy_count;

// The plain kernels, each counting its calls: fast code given this set must run these, not
// the set that the table chose (with vector code off, nothing but plain code runs).
inline gfx_kernels spy_set() {
    gfx_kernels k = *gfx_kernels_for(gfx_isa::none);
    k.fill_row = [](int32_t* p, int32_t n, int32_t v) {
        spy_count.fill++;
        gfx_fill_row_C(p, n, v);
    };
    k.set_alpha_row = [](int32_t* p, int32_t n, uint32_t top) {
        spy_count.set_alpha++;
        gfx_set_alpha_row_C(p, n, top);
    };
    k.fade_row = [](int32_t* p, int32_t n, uint32_t a8, int32_t* out) {
        spy_count.fade++;
        gfx_fade_row_C(p, n, a8, out);
    };
    k.stretch_plan_init = [](gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                             const int32_t* dst_row) {
        spy_count.plan++;
        gfx_kernel_set_C()->stretch_plan_init(plan, src_width, n, step, dst_row);
    };
    k.stretch_row = [](const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
        spy_count.stretch++;
        gfx_kernel_set_C()->stretch_row(plan, src, dst);
    };
    k.stretch_row_keyed = [](const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
        spy_count.keyed++;
        return gfx_kernel_set_C()->stretch_row_keyed(plan, src, dst);
    };
    return k;
}

// A row of a regression table: fast code given a kernel set, and the spy's calls that prove it
// ran that set's kernels.
struct spy_case {
    const char* what;
    void (*run)(const gfx_kernels* k);
    bool (*ran)();
};

// Runs each row's code on the spy set, counting afresh, and expects the row's calls.
inline void expect_spy_cases(std::span<const spy_case> cases) {
    const gfx_kernels spy = spy_set();
    for (const spy_case& c : cases) {
        spy_count = spy_calls{};
        c.run(&spy);
        EXPECT_TRUE(c.ran()) << c.what;
    }
}

}  // namespace fbtest
