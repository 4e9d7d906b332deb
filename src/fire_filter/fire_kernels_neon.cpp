// The fire's NEON kernels and their set, for the board: the plain set with the slots NEON adds.
#include "fire_kernels.h"

#if defined(FBDEMO_NEON)
#include <arm_neon.h>

namespace {

// Four cells:
//   min(255, (128 * (c1 + c3 + 2 * (c4 + c6)) + 1294 * c5) / 2048)
// the division truncating toward zero: a negative sum gets 2047 added before the shift.
inline int32x4_t cells4(int32x4_t c1, int32x4_t c3, int32x4_t c4, int32x4_t c5, int32x4_t c6,
                        int32x4_t two, int32x4_t w1294, int32x4_t cold) {
    const int32x4_t t = vmlaq_s32(vaddq_s32(c1, c3), vaddq_s32(c4, c6), two);
    const int32x4_t sum = vmlaq_s32(vshlq_n_s32(t, 7), c5, w1294);
    const uint32x4_t sign = vreinterpretq_u32_s32(vshrq_n_s32(sum, 31));
    const int32x4_t biased =
        vreinterpretq_s32_u32(vsraq_n_u32(vreinterpretq_u32_s32(sum), sign, 21));
    return vminq_s32(vshrq_n_s32(biased, 11), cold);
}

// Cells x, x + 4, ... four at a time while the loads stay within column x_end + 2; p0 holds
// the old words of columns x - 1 .. x + 2. Returns the first column not done, with the old
// word of the column left of it in *old_left.
int32_t step_quads(int32_t* row, const int32_t* below, int32_t x, int32_t x_end, int32x4_t p0,
                   int32_t* old_left) {
    const int32x4_t two = vdupq_n_s32(2), w1294 = vdupq_n_s32(1294), cold = vdupq_n_s32(255);
    for (; x + 4 <= x_end; x += 4) {
        const int32x4_t out =
            cells4(p0, vld1q_s32(row + x + 1), vld1q_s32(below + x - 1), vld1q_s32(below + x),
                   vld1q_s32(below + x + 1), two, w1294, cold);
        p0 = vld1q_s32(row + x + 3);
        vst1q_s32(row + x, out);
    }
    *old_left = vgetq_lane_s32(p0, 0);
    return x;
}

// n words (a multiple of 8) from src to the `rows` rows `stride` words apart from dst on, two
// rows and sixteen words a round; a de-interleaving load and the interleaving store of the
// same four lanes give back the same bytes.
void copy_words(const int32_t* src, int32_t* dst, intptr_t stride, int32_t rows, int32_t n) {
    const intptr_t bytes = 4 * static_cast<intptr_t>(n & ~15);
    for (; rows > 0; rows -= 2, dst += 2 * stride) {
        const auto* s = reinterpret_cast<const uint8_t*>(src);
        auto* d0 = reinterpret_cast<uint8_t*>(dst);
        auto* d1 = reinterpret_cast<uint8_t*>(rows > 1 ? dst + stride : dst);
        for (const uint8_t* const end = s + bytes; s != end; s += 64, d0 += 64, d1 += 64) {
            const uint8x8x4_t a = vld4_u8(s);
            const uint8x8x4_t b = vld4_u8(s + 32);
            vst4_u8(d0, a);
            vst4_u8(d0 + 32, b);
            vst4_u8(d1, a);
            vst4_u8(d1 + 32, b);
        }
        if ((n & 8) != 0) {
            const uint8x8x4_t a = vld4_u8(s);
            vst4_u8(d0, a);
            vst4_u8(d1, a);
        }
    }
}

// Word x of every one of the rows, from the fire cell that it samples, looked up.
void plain_column(const gfx_stretch_plan* plan, const int32_t* cells, const int32_t* table,
                  int32_t* out, intptr_t stride, int32_t rows, int32_t x) {
    const int32_t c =
        table[cells[(static_cast<uint32_t>(x) * static_cast<uint32_t>(plan->step)) >> 10] & 0xFF];
    for (int32_t r = 0; r < rows; r++) {
        out[r * stride + x] = c;
    }
}

// Pairs of the plan's groups, sixteen words a round into the first display row from `words`
// on (an odd last group with the one before it, which is written again alike); returns the
// groups done. With a step of 1024 (one_to_one) word x shows cell x, and a
// group's eight cells are its eight samples.
template <bool one_to_one>
int32_t ramp_groups(const gfx_stretch_plan* plan, const int32_t* cells, uint8_t top,
                    uint32_t* words) {
    const int32_t groups = plan->groups;
    const int32_t* const bases = plan->base;
    const uint8_t(*const bytes)[32] = plan->bytes;
    const uint8x16_t alpha = vdupq_n_u8(top);
    const uint8x16_t full = vdupq_n_u8(255), k85 = vdupq_n_u8(85), k170 = vdupq_n_u8(170);
    auto ramp = [full](uint8x16_t a) { return vqsubq_u8(full, vqaddq_u8(vqaddq_u8(a, a), a)); };
    // Groups g and g + 1, sixteen words from `out` on.
    auto pair = [&](int32_t g, uint32_t* out) {
        const auto* c0 = reinterpret_cast<const uint8_t*>(cells + bases[g]);
        const auto* c1 = reinterpret_cast<const uint8_t*>(cells + bases[g + 1]);
        uint8x16_t i;
        if constexpr (one_to_one) {
            i = vcombine_u8(vld4_u8(c0).val[0], vld4_u8(c1).val[0]);
        } else {
            // In the plan's table byte 4 k of a group is the cell (0 .. 7) that word k samples.
            i = vcombine_u8(vtbl1_u8(vld4_u8(c0).val[0], vld4_u8(bytes[g]).val[0]),
                            vtbl1_u8(vld4_u8(c1).val[0], vld4_u8(bytes[g + 1]).val[0]));
        }
        const uint8x16x2_t bg = vzipq_u8(ramp(i), ramp(vqsubq_u8(i, k85)));
        const uint8x16x2_t ra = vzipq_u8(ramp(vqsubq_u8(i, k170)), alpha);
        const uint16x8x2_t w0 =
            vzipq_u16(vreinterpretq_u16_u8(bg.val[0]), vreinterpretq_u16_u8(ra.val[0]));
        const uint16x8x2_t w1 =
            vzipq_u16(vreinterpretq_u16_u8(bg.val[1]), vreinterpretq_u16_u8(ra.val[1]));
        vst1q_u32(out, vreinterpretq_u32_u16(w0.val[0]));
        vst1q_u32(out + 4, vreinterpretq_u32_u16(w0.val[1]));
        vst1q_u32(out + 8, vreinterpretq_u32_u16(w1.val[0]));
        vst1q_u32(out + 12, vreinterpretq_u32_u16(w1.val[1]));
    };
    int32_t g = 0;
    for (; g + 2 <= groups; g += 2, words += 16) {
        pair(g, words);
    }
    if (g < groups && groups >= 2) {  // an odd last group: the pair before it again
        pair(groups - 2, words - 8);
        g = groups;
    }
    return g;
}

}  // namespace

// Sixteen cells a round, then four, while the loads stay within column x_end + 2. The old
// words of the row and of the row below arrive four at a time, each loaded once; the windows
// shifted by one and two words are put together from neighbouring quads. The quad past the
// sixteen cells is loaded before they are stored over, and is the next round's first.
static int32_t fire_step_row_NEON(int32_t* row, const int32_t* below, int32_t x_end,
                                  int32_t* old_left) {
    int32_t x = 2;
    const int32x4_t two = vdupq_n_s32(2), w1294 = vdupq_n_s32(1294), cold = vdupq_n_s32(255);
    int32x4_t p0 = vld1q_s32(row + x - 1);
    int32x4_t q0 = vld1q_s32(below + x - 1);
    const int32_t* row_at = row + x + 3;
    const int32_t* below_at = below + x + 3;
    for (; x + 16 <= x_end; x += 16) {
        const int32x4_t p1 = vld1q_s32(row_at);
        const int32x4_t p2 = vld1q_s32(row_at + 4);
        const int32x4_t p3 = vld1q_s32(row_at + 8);
        const int32x4_t p4 = vld1q_s32(row_at + 12);
        const int32x4_t q1 = vld1q_s32(below_at);
        const int32x4_t q2 = vld1q_s32(below_at + 4);
        const int32x4_t q3 = vld1q_s32(below_at + 8);
        const int32x4_t q4 = vld1q_s32(below_at + 12);
        row_at += 16;
        below_at += 16;
        auto quad = [&](int32x4_t p, int32x4_t pn, int32x4_t q, int32x4_t qn) {
            return cells4(p, vextq_s32(p, pn, 2), q, vextq_s32(q, qn, 1), vextq_s32(q, qn, 2), two,
                          w1294, cold);
        };
        const int32x4_t out0 = quad(p0, p1, q0, q1);
        const int32x4_t out1 = quad(p1, p2, q1, q2);
        const int32x4_t out2 = quad(p2, p3, q2, q3);
        const int32x4_t out3 = quad(p3, p4, q3, q4);
        vst1q_s32(row + x, out0);
        vst1q_s32(row + x + 4, out1);
        vst1q_s32(row + x + 8, out2);
        vst1q_s32(row + x + 12, out3);
        p0 = p4;
        q0 = q4;
    }
    // p0 holds the old words of columns x - 1 .. x + 2.
    return step_quads(row, below, x, x_end, p0, old_left);
}

// The byte kernels' loops are written in assembly for 32-bit ARM: there g++ 12 keeps the
// de-interleaved loads' unused planes alive and spills them to the stack, which costs more
// than the byte lanes save. On arm64, with twice the vector registers, the same loops are
// written with intrinsics.
namespace {
// The largest of 16 * rounds words (rounds > 0) taken as unsigned: above 255 also for every
// negative word.
#if defined(__arm__)
uint32_t largest_word(const int32_t* p, int32_t rounds) {
    const int32_t* const words = p;
    uint32_t most = 0;
    asm("vmov.i32 q12, #0\n\t"
        "1:\n\t"
        "vld1.32 {d16-d19}, [%[p]]!\n\t"
        "vld1.32 {d20-d23}, [%[p]]!\n\t"
        "vmax.u32 q8, q8, q9\n\t"
        "vmax.u32 q10, q10, q11\n\t"
        "vmax.u32 q12, q12, q8\n\t"
        "vmax.u32 q12, q12, q10\n\t"
        "subs %[rounds], %[rounds], #1\n\t"
        "bne 1b\n\t"
        "vmax.u32 d24, d24, d25\n\t"
        "vpmax.u32 d24, d24, d24\n\t"
        "vmov.32 %[most], d24[0]"
        : [p] "+r"(p), [rounds] "+r"(rounds), [most] "=r"(most)
        : "m"(*reinterpret_cast<const int32_t(*)[]>(words))
        : "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24", "d25", "cc");
    return most;
}
#else
uint32_t largest_word(const int32_t* p, int32_t rounds) {
    uint32x4_t most = vdupq_n_u32(0);
    for (; rounds > 0; rounds--, p += 16) {
        const auto* u = reinterpret_cast<const uint32_t*>(p);
        most = vmaxq_u32(most, vmaxq_u32(vmaxq_u32(vld1q_u32(u), vld1q_u32(u + 4)),
                                         vmaxq_u32(vld1q_u32(u + 8), vld1q_u32(u + 12))));
    }
    return vmaxvq_u32(most);
}
#endif

// The smallest of 16 * rounds words (rounds > 0) taken as unsigned.
uint32_t least_word(const int32_t* p, int32_t rounds) {
    uint32x4_t least = vdupq_n_u32(0xFFFFFFFFu);
    for (; rounds > 0; rounds--, p += 16) {
        const auto* u = reinterpret_cast<const uint32_t*>(p);
        least = vminq_u32(least, vminq_u32(vminq_u32(vld1q_u32(u), vld1q_u32(u + 4)),
                                           vminq_u32(vld1q_u32(u + 8), vld1q_u32(u + 12))));
    }
    const uint32x2_t half = vmin_u32(vget_low_u32(least), vget_high_u32(least));
    return vget_lane_u32(vpmin_u32(half, half), 0);
}
}  // namespace

// Sixteen words a round; a count that is not a multiple of 16 ends with the last sixteen.
// The byte kernel reads the words themselves, so nothing is packed. A row of bytes is all
// 255 when its least word is; that is looked for only where its second and middle words are
// 255, which in a burning row they hardly ever both are.
static uint32_t fire_look_at_row_NEON(const int32_t* words, int32_t n, uint16_t* packed) {
    if (n < 16) {
        return fire_look_at_row_C(words, n, packed);
    }
    const bool bytes = largest_word(words, n / 16) <= 255 &&
                       (n % 16 == 0 || largest_word(words + n - 16, 1) <= 255);
    if (!bytes) {
        return 0;
    }
    if (words[1] != 255 || words[n / 2] != 255) {
        return FIRE_ROW_BYTES;
    }
    const bool cold =
        least_word(words, n / 16) == 255 && (n % 16 == 0 || least_word(words + n - 16, 1) == 255);
    return cold ? FIRE_ROW_BYTES | FIRE_ROW_COLD : FIRE_ROW_BYTES;
}

// Cells of rows whose old words are all 0 .. 255, eight a round in byte lanes. With
//   A = c1 + c3 + 2 * (c4 + c6) + 10 * c5   (at most 4080)
// the sum 128 * (c1 + c3) + 256 * (c4 + c6) + 1294 * c5 is 128 * A + 14 * c5, and
//   (128 * A + 14 * c5) / 2048 = (A + (7 * c5) / 64) / 16
// since 64 * (A + (7 * c5) / 64) and the remainder of 7 * c5 below 64 never carry past a
// multiple of 1024. The narrowing to bytes saturates at 255, which is the clamp. The low bytes
// of eight words are the first plane of a de-interleaving load; the windows shifted by one
// and two cells are put together from neighbouring planes, the plane past the eight cells
// loaded before they are stored over. The last cells take the word kernel.
namespace {
// The rounds of the byte kernel below, from column 2 on: r and b point at column 1 of the row
// and of the row below, out at column 2 of the row. Returns the old word of the column left
// of the first one not done (a byte).
#if defined(__arm__)
uint32_t byte_rounds(const int32_t* r, const int32_t* b, int32_t* out, int32_t rounds) {
    uint32_t old = 0;
    // d0, d1: the low bytes of row and below from column x - 1; d4, d16: from x + 7.
    asm volatile(
        "vld4.8 {d4-d7}, [%[r]]!\n\t"
        "vld4.8 {d16-d19}, [%[b]]!\n\t"
        "vmov d0, d4\n\t"
        "vmov d1, d16\n\t"
        "vmov.i8 d2, #10\n\t"
        "vmov.i8 d3, #7\n\t"
        "1:\n\t"
        "vld4.8 {d4-d7}, [%[r]]!\n\t"
        "vld4.8 {d16-d19}, [%[b]]!\n\t"
        "vext.8 d20, d0, d4, #2\n\t"   // c3
        "vext.8 d21, d1, d16, #1\n\t"  // c5
        "vext.8 d22, d1, d16, #2\n\t"  // c6
        "vaddl.u8 q12, d0, d20\n\t"    // c1 + c3
        "vaddl.u8 q13, d1, d22\n\t"    // c4 + c6
        "vshl.i16 q13, q13, #1\n\t"
        "vadd.i16 q12, q12, q13\n\t"
        "vmlal.u8 q12, d21, d2\n\t"  // + 10 * c5
        "vmull.u8 q13, d21, d3\n\t"  // 7 * c5
        "vsra.u16 q12, q13, #6\n\t"
        "vqshrn.u16 d26, q12, #4\n\t"  // min(255, A' / 16)
        "vmovl.u8 q13, d26\n\t"
        "vmovl.u16 q15, d27\n\t"
        "vmovl.u16 q14, d26\n\t"
        "vst1.32 {d28-d31}, [%[out]]!\n\t"
        "vmov d0, d4\n\t"
        "vmov d1, d16\n\t"
        "subs %[left], %[left], #1\n\t"
        "bne 1b\n\t"
        "vmov.u8 %[old], d0[0]"
        : [r] "+r"(r), [b] "+r"(b), [out] "+r"(out), [left] "+r"(rounds), [old] "=r"(old)
        :
        : "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d16", "d17", "d18", "d19", "d20", "d21",
          "d22", "d23", "d24", "d25", "d26", "d27", "d28", "d29", "d30", "d31", "cc", "memory");
    return old;
}
#else
uint32_t byte_rounds(const int32_t* r, const int32_t* b, int32_t* out, int32_t rounds) {
    const auto* rb = reinterpret_cast<const uint8_t*>(r);
    const auto* bb = reinterpret_cast<const uint8_t*>(b);
    // r0, b0: the low bytes of row and below from column x - 1; r1, b1: from x + 7.
    uint8x8_t r0 = vld4_u8(rb).val[0];
    uint8x8_t b0 = vld4_u8(bb).val[0];
    const uint8x8_t ten = vdup_n_u8(10), seven = vdup_n_u8(7);
    for (; rounds > 0; rounds--, out += 8) {
        rb += 32;
        bb += 32;
        const uint8x8_t r1 = vld4_u8(rb).val[0];
        const uint8x8_t b1 = vld4_u8(bb).val[0];
        const uint8x8_t c3 = vext_u8(r0, r1, 2);
        const uint8x8_t c5 = vext_u8(b0, b1, 1);
        const uint8x8_t c6 = vext_u8(b0, b1, 2);
        uint16x8_t a = vaddq_u16(vaddl_u8(r0, c3), vshlq_n_u16(vaddl_u8(b0, c6), 1));
        a = vsraq_n_u16(vmlal_u8(a, c5, ten), vmull_u8(c5, seven), 6);
        const uint16x8_t cells = vmovl_u8(vqshrn_n_u16(a, 4));  // min(255, A' / 16)
        auto* o = reinterpret_cast<uint32_t*>(out);
        vst1q_u32(o, vmovl_u16(vget_low_u16(cells)));
        vst1q_u32(o + 4, vmovl_high_u16(cells));
        r0 = r1;
        b0 = b1;
    }
    return vget_lane_u8(r0, 0);
}
#endif
}  // namespace

static int32_t fire_step_row_bytes_NEON(int32_t* row, const int32_t* below, const uint16_t* row16,
                                        const uint16_t* below16, int32_t x_end, int32_t* old_left) {
    (void)row16;
    (void)below16;
    if (x_end < 14) {
        return fire_step_row_NEON(row, below, x_end, old_left);
    }
    // Rounds at x = 2, 10, ... while x + 12 <= x_end: the loads reach column x + 14.
    const int32_t rounds = (x_end - 14) / 8 + 1;
    const uint32_t old = byte_rounds(row + 1, below + 1, row + 2, rounds);
    const int32_t x = 2 + 8 * rounds;
    // The last quads in words, from the old word left of x.
    const int32x4_t p0 = vsetq_lane_s32(static_cast<int32_t>(old), vld1q_s32(row + x - 1), 0);
    return step_quads(row, below, x, x_end, p0, old_left);
}

// Sixteen display words a round, from two groups of the plan: each group takes the low bytes
// of eight neighbouring cells in one de-interleaving load and picks its eight samples among
// them. The colours follow from the index i with saturating byte steps,
//   blue 255 - 3 i, green 255 - 3 max(0, i - 85), red 255 - 3 max(0, i - 170)
// (each 3 a at most 255, each result at least 0), which is the ramp: 255 - 3 i is 255 - 3 i
// down to 0 at 85, 510 - 3 i from 85 to 170, 765 - 3 i from 170 on. The first row is written
// so, the others are copies of it.
static void fire_ramp_rows_NEON(const gfx_stretch_plan* plan, const int32_t* cells,
                                const int32_t* table, int32_t* out, intptr_t stride, int32_t rows) {
    const int32_t lead = plan->lead;
    for (int32_t x = 0; x < lead; x++) {
        plain_column(plan, cells, table, out, stride, rows, x);
    }
    const auto top = static_cast<uint8_t>(static_cast<uint32_t>(table[0]) >> 24);
    const int32_t g =
        plan->step == 1024
            ? ramp_groups<true>(plan, cells, top, reinterpret_cast<uint32_t*>(out + lead))
            : ramp_groups<false>(plan, cells, top, reinterpret_cast<uint32_t*>(out + lead));
    const int32_t copied = 8 * g;
    copy_words(out + lead, out + stride + lead, stride, rows - 1, copied);
    for (int32_t x = lead + copied; x < plan->n; x++) {
        plain_column(plan, cells, table, out, stride, rows, x);
    }
}

const fire_kernels* fire_kernel_set_NEON() {
    static const fire_kernels set =
        gfx_set_over(*fire_kernel_set_C(), &fire_kernels::gfx, gfx_kernel_set_NEON(),
                     &fire_kernels::step_row, fire_step_row_NEON, &fire_kernels::look_at_row,
                     fire_look_at_row_NEON, &fire_kernels::step_row_bytes, fire_step_row_bytes_NEON,
                     &fire_kernels::ramp_rows, fire_ramp_rows_NEON);
    return &set;
}
#endif
