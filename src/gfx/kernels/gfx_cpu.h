// The one place that reads what the processor has and what the environment allows. Each
// layer's dispatch table is filled once from gfx_isa_chosen(); nothing else asks.
//
// Vector code runs only where it was compiled in and the processor reports it (on ARM, what
// the kernel reports in AT_HWCAP: an armhf build runs on ARMv7 processors with and without
// NEON alike).
// FBDEMO_NO_SIMD=1 in the environment switches every vector path off (the plain references
// run), so that they can be proven equal; FBDEMO_NO_AVX2=1 drops AVX2 alone and keeps SSE2.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>

// The instruction sets that fast code is written for, from the plainest up.
enum class gfx_isa { none, sse2, avx2, neon };

// True unless FBDEMO_NO_SIMD is set to a non-empty value other than "0". Read once.
bool gfx_vector_enabled();
// True when NEON code was compiled in, the processor has NEON and vector code is enabled.
bool gfx_use_neon();
// Whether the hardware capabilities that the Linux kernel reports, getauxval(AT_HWCAP),
// include NEON: HWCAP_NEON on 32-bit ARM, HWCAP_ASIMD (Advanced SIMD) on arm64. False for 0,
// which a kernel that hides the entry gives, and on every other processor family.
bool gfx_hwcap_neon(unsigned long hwcap);
// True on x86-64 when the processor has AVX2, vector code is enabled and FBDEMO_NO_AVX2 is
// not set. SSE2, part of every x86-64 processor, needs no check.
bool gfx_use_avx2();
// The instruction set that the tables use: none when vector code is switched off or the
// build has none, else the best one that the processor has and the environment allows.
gfx_isa gfx_isa_chosen();
// True when code for `isa` was compiled in and this processor can run it, whatever the
// environment says (the tests hold every such variant to the plain reference).
bool gfx_isa_runs(gfx_isa isa);
// "C", "SSE2", "AVX2" or "NEON".
const char* gfx_isa_name(gfx_isa isa);

// The table of one layer, filled once: the kernel set that its operations use (null when
// vector code is off or the build has none: the plain references run), and every set that
// this build has and this processor runs, in the order of gfx_isa (the plain set first), for
// the tests that hold each of them to the references.
template <typename Set>
struct gfx_table {
    const Set* chosen = nullptr;
    const Set* runs[4] = {};
    size_t count = 0;
    std::span<const Set* const> sets() const { return {runs, count}; }
};
// A layer's kernel sets: each instruction set's file exports one through an accessor, null
// where the build has none. An accessor is called only where this processor runs its
// instruction set: a set may be built by code of its own instruction set.
template <typename Set>
struct gfx_sets {
    const Set* (*none)() = nullptr;
    const Set* (*sse2)() = nullptr;
    const Set* (*avx2)() = nullptr;
    const Set* (*neon)() = nullptr;
    // The set for isa, or null where the build has none.
    const Set* operator()(gfx_isa isa) const {
        const Set* (*const of[])() = {none, sse2, avx2, neon};
        const auto i = static_cast<size_t>(isa);
        return i < std::size(of) && of[i] != nullptr ? of[i]() : nullptr;
    }
};
template <typename Set>
gfx_table<Set> gfx_fill_table(const gfx_sets<Set>& sets) {
    gfx_table<Set> table;
    if (gfx_isa_chosen() != gfx_isa::none) {
        table.chosen = sets(gfx_isa_chosen());
    }
    for (const gfx_isa isa : {gfx_isa::none, gfx_isa::sse2, gfx_isa::avx2, gfx_isa::neon}) {
        if (!gfx_isa_runs(isa)) {
            continue;
        }
        if (const Set* set = sets(isa)) {
            table.runs[table.count++] = set;
        }
    }
    return table;
}

// A set that builds on `base`: a copy of it with the members named, each followed by its value
// (gfx_set_over(base, &Set::isa, isa, &Set::slot, kernel, ...)), so that a set names only what
// it adds. (Static, as every helper that the files of each instruction set build.)
template <typename Set>
static void gfx_put_members(Set&) {}
template <typename Set, typename Member, typename... More>
static void gfx_put_members(Set& set, Member Set::*member, Member value, More... more) {
    set.*member = value;
    gfx_put_members(set, more...);
}
template <typename Set, typename... Members>
static Set gfx_set_over(const Set& base, Members... members) {
    Set set = base;
    gfx_put_members(set, members...);
    return set;
}
