// The graphics library's kernels: the row operations that every frame of the show spends its
// time in, one source file per instruction set (gfx_kernels_c.cpp, gfx_kernels_sse2.cpp,
// gfx_kernels_avx2.cpp, gfx_kernels_neon.cpp). Kernels work on rows of pixel words and know
// nothing of bitmaps. Each file keeps its kernels to itself and exports one filled set (the
// slot record gfx_kernels below); a kernel that its file's set does not name is a build error
// (an unused static function). The library's table (gfx_dispatch.cpp) is the only place that
// chooses among the sets.
#pragma once

#include <cstdint>

#include "gfx_cpu.h"
#include "gfx_panel_kernels.h"
#include "gfx_simd_arch.h"

// The longest row that the fast code plans a stretch for or keeps on the stack.
inline constexpr int32_t GFX_MOST_ROW_WORDS = 4096;

// Vector stores are aligned to GFX_STORE_ALIGN bytes: the words of a row before its first such
// boundary are done one by one.
inline constexpr uintptr_t GFX_STORE_ALIGN = 32;
// (Helpers defined in this header are static: a file built with -mavx2 keeps its own copy,
// which never stands in for the others' on a processor without AVX2.)
static inline int32_t gfx_words_before_alignment(const int32_t* p) {
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(p) & (GFX_STORE_ALIGN - 1);
    return static_cast<int32_t>(((GFX_STORE_ALIGN - misalign) & (GFX_STORE_ALIGN - 1)) / 4);
}

// A nearest-sample stretch of rows, worked out once for all the rows of a copy:
// dst[x] = src[(x * step) >> 10] for x = 0 .. n - 1, with step >= 0 and every index reached,
// ((n - 1) * step) >> 10, below src_width. For an enlarging step (at most 1024) the eight
// samples of a group of eight destination words lie within eight consecutive source words,
// so a vector set's plan holds, per group, the first of them and where each of the eight
// comes from; its stretch then does a group with one load, one permutation and one store.
// Groups that would read past the row's end, and rows longer than the tables, are done
// plainly. The groups start after `lead` plain words, chosen so that the groups' stores are
// aligned. A plan is made and used by the kernels of one set.
struct gfx_stretch_plan {
    static constexpr int32_t MOST_GROUPS = GFX_MOST_ROW_WORDS / 8;
    int32_t n = 0;
    int32_t step = 0;
    int32_t lead = 0;    // destination words done plainly before the first group
    int32_t groups = 0;  // the groups that the tables cover, from word lead on
    int32_t base[MOST_GROUPS];
#if defined(FBDEMO_NEON)
    uint8_t bytes[MOST_GROUPS][32];  // source byte of each destination byte, for vtbl
#else
    uint64_t lanes[MOST_GROUPS];  // source word (0 .. 7) of each destination word, a byte each
#endif
};

// One set of kernels; every entry gives exactly the words of the plain one.
struct gfx_kernels {
    gfx_isa isa;  // the instruction set that the set is written for (none: the plain set)
    // p[0 .. n - 1] = v.
    void (*fill_row)(int32_t* p, int32_t n, int32_t v);
    // Each of the n words keeps its low 24 bits under the top byte `top` (alpha << 24).
    void (*set_alpha_row)(int32_t* p, int32_t n, uint32_t top);
    // For a8 from 0 to 254: sets the alpha byte of the n words to a8 (the picture's new
    // words) and stores in `out` the blend of each new word over opaque black: every colour
    // channel (a8 * c) >> 8 under an opaque alpha byte.
    void (*fade_row)(int32_t* p, int32_t n, uint32_t a8, int32_t* out);
    // The row blend: out = (a * s + (255 - a) * d) >> 8 per colour channel, opaque; a = 255
    // copies s, a = 0 keeps d.
    // (gfx_alfa_line; the plain set's entry is its reference gfx_alfa_line_C.)
    void (*blend_row)(const int32_t* src, int32_t n, int32_t* dst);
    // The same blend in whole groups of 8 words, no shortcuts, the destination's alpha kept,
    // the last n % 8 words untouched (gfx_alfa_line_neon; plain: gfx_alfa_line_neon_C).
    void (*blend_groups)(const int32_t* src, int32_t n, int32_t* dst);
    // The stretch above: its plan (dst_row is the first destination row; only its address is
    // used, for the alignment), a row, and a row keyed on alpha, which stores only samples
    // whose alpha byte is 0xFF and answers whether every sample was, so that the whole row
    // was written.
    void (*stretch_plan_init)(gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                              const int32_t* dst_row);
    void (*stretch_row)(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst);
    bool (*stretch_row_keyed)(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst);
    // n points (a multiple of 4) of a figure scaled by s / 4096 about (cx, cy), point j at
    //   (cx + (s * px[j]) / 4096, cy + (s * py[j]) / 4096)
    // each quotient truncating toward zero, plotted in the w x h words at `pixels` (rows w
    // words apart): `colour` is stored at each point that lies inside, in the order of j, and
    // the addresses of those words go to at[0], at[1], ... in the same order (at has room for
    // n); returns their number. Within GFX_POINTS_LIMIT: 0 <= s, |px[j]|, |py[j]|, w, h < 32768
    // and |cx|, |cy| < 2^30, so that every product, coordinate and word offset fits 31 bits.
    int32_t (*plot_points)(const int32_t* px, const int32_t* py, int32_t n, int32_t s, int32_t cx,
                           int32_t cy, int32_t* pixels, int32_t w, int32_t h, int32_t color,
                           uintptr_t* at);
    // The same for a figure whose every point the caller knows to lie inside the frame: no
    // point is tested, every one is plotted and recorded, and n is returned.
    int32_t (*plot_points_inside)(const int32_t* px, const int32_t* py, int32_t n, int32_t s,
                                  int32_t cx, int32_t cy, int32_t* pixels, int32_t w, int32_t color,
                                  uintptr_t* at);
    // The presenter's row conversion into a panel's layout (gfx_panel_kernels.h).
    void (*panel_row)(const gfx_panel_format* f, const int32_t* src, int32_t n, uint8_t* dst);
};

// The bound of the sizes and coordinates that plot_points takes (see there).
inline constexpr int32_t GFX_POINTS_LIMIT = 32768;

// --- The sets, one per instruction set, each from its own file; only the files of the build's
// instruction set are built. A set is asked for only where the processor runs its instruction
// set: one that builds on another is made, the first time, by code of its own instruction set.
// The plain set (gfx_kernels_c.cpp) names every slot; SSE2 (gfx_kernels_sse2.cpp, every
// x86-64 processor) is the plain set with the slots SSE2 adds; AVX2 (gfx_kernels_avx2.cpp,
// built with -mavx2) the SSE2 set with the slots AVX2 adds; NEON (gfx_kernels_neon.cpp, the
// board) the plain set with all of its own. ---
const gfx_kernels* gfx_kernel_set_C();
#if defined(FBDEMO_X86)
const gfx_kernels* gfx_kernel_set_SSE2();
const gfx_kernels* gfx_kernel_set_AVX2();
#elif defined(FBDEMO_NEON)
const gfx_kernels* gfx_kernel_set_NEON();
#endif

// --- The plain references that the other sets' kernels finish their rows with, and that the
// library and the tests call by name (the plain set's other kernels are its own). ---
void gfx_fill_row_C(int32_t* p, int32_t n, int32_t v);
void gfx_set_alpha_row_C(int32_t* p, int32_t n, uint32_t top);
void gfx_fade_row_C(int32_t* p, int32_t n, uint32_t a8, int32_t* out);
// The reference of gfx_alfa_line, the plain set's blend_row (its blend_groups is the lane
// rule of gfx_alfa_line_neon, written plainly).
void gfx_alfa_line_C(const int32_t* src_line, int32_t width, int32_t* dst_line);

// The plain plan has no groups: every word is stretched plainly. The vector plans start from
// gfx_stretch_plan_groups_C, which finds the groups and their first source words, and fill
// in their own tables, taking each word's place in its group from gfx_stretch_lane.
void gfx_stretch_plan_groups_C(gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                               const int32_t* dst_row);
// Which of its group's eight source words, from `base` on, destination word x takes.
static inline uint32_t gfx_stretch_lane(uint32_t x, uint32_t step, int32_t base) {
    return ((x * step) >> 10) - static_cast<uint32_t>(base);
}

// The plain words of a stretch, which every set's kernels share: words from .. to - 1 one by
// one (keyed: only opaque samples are stored; false if one was not opaque).
static inline void gfx_stretch_words(const int32_t* src, int32_t* dst, int32_t from, int32_t to,
                                     uint32_t step) {
    uint32_t s = static_cast<uint32_t>(from) * step;
    for (int32_t x = from; x < to; x++, s += step) {
        dst[x] = src[s >> 10];
    }
}
static inline bool gfx_stretch_words_keyed(const int32_t* src, int32_t* dst, int32_t from,
                                           int32_t to, uint32_t step) {
    bool whole = true;
    uint32_t s = static_cast<uint32_t>(from) * step;
    for (int32_t x = from; x < to; x++, s += step) {
        const int32_t p = src[s >> 10];
        if ((static_cast<uint32_t>(p) >> 24) == 0xFF) {
            dst[x] = p;
        } else {
            whole = false;
        }
    }
    return whole;
}
