// The fast variants of the whole-bitmap operations and of the row blend: SSE2 on every x86-64
// processor, AVX2 where the processor has it, NEON on ARM, plain loops elsewhere. Each gives
// exactly the words of its plain reference (gfx_bitmap.cpp, gfx_blit.cpp).
#include <cstdint>
#include <cstring>

#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_simd_arch.h"

#if defined(FBDEMO_X86)
#include <immintrin.h>
#elif defined(FBDEMO_NEON)
#include <arm_neon.h>
#endif

namespace {

// The record's fields are read once: a store through a pixel pointer could otherwise alias
// them and force the compiler to reload them for every word.
struct rect {
    int32_t* p;
    int32_t w, h;
    intptr_t stride;
};
rect rect_of(const bitmap* b) {
    return {b->pBitmap, b->width, b->height, b->buffer_width};
}

void fill_row(int32_t* p, int32_t n, int32_t v) {
    int32_t i = 0;
#if defined(FBDEMO_X86)
    const auto u = static_cast<uint32_t>(v);
    if (u == (u & 0xFFu) * 0x01010101u) {
        std::memset(p, static_cast<int>(u & 0xFFu), static_cast<size_t>(n) * 4);
        return;
    }
    const __m128i vv = _mm_set1_epi32(v);
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), vv);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), vv);
    }
#elif defined(FBDEMO_NEON)
    // 128 bytes per round, whatever the value: on ARMv7 this takes about a third of the
    // instructions of the C library's memset.
    const int32x4_t vv = vdupq_n_s32(v);
    for (; i + 32 <= n; i += 32) {
        int32_t* q = p + i;
        vst1q_s32(q, vv);
        vst1q_s32(q + 4, vv);
        vst1q_s32(q + 8, vv);
        vst1q_s32(q + 12, vv);
        vst1q_s32(q + 16, vv);
        vst1q_s32(q + 20, vv);
        vst1q_s32(q + 24, vv);
        vst1q_s32(q + 28, vv);
    }
    for (; i + 4 <= n; i += 4) {
        vst1q_s32(p + i, vv);
    }
#endif
    for (; i < n; i++) {
        p[i] = v;
    }
}

}  // namespace

void gfx_set_alpha_row_FAST(int32_t* p, int32_t n, uint32_t top) {
    int32_t i = 0;
#if defined(FBDEMO_X86)
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    const __m128i vt = _mm_set1_epi32(static_cast<int32_t>(top));
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), keep), vt));
    }
#elif defined(FBDEMO_NEON)
    const uint32x4_t keep = vdupq_n_u32(0x00FFFFFFu);
    const uint32x4_t vt = vdupq_n_u32(top);
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<uint32_t*>(p + i);
        vst1q_u32(q, vorrq_u32(vandq_u32(vld1q_u32(q), keep), vt));
    }
#endif
    for (; i < n; i++) {
        p[i] = static_cast<int32_t>((static_cast<uint32_t>(p[i]) & 0x00FFFFFFu) | top);
    }
}

namespace {

#if defined(FBDEMO_X86)
// Four pixels of the row blend: (a * s + (255 - a) * d) >> 8 per colour channel in 16-bit
// lanes (the sum is at most 65025, so it neither wraps nor needs more), the result opaque;
// then the two shortcuts chosen per pixel: a = 255 gives s, a = 0 gives d.
inline __m128i blend4_sse2(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i s_lo = _mm_unpacklo_epi8(s, zero);
    const __m128i s_hi = _mm_unpackhi_epi8(s, zero);
    const __m128i d_lo = _mm_unpacklo_epi8(d, zero);
    const __m128i d_hi = _mm_unpackhi_epi8(d, zero);
    const __m128i a_lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF);
    const __m128i a_hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF);
    const __m128i r_lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s_lo, a_lo),
                                     _mm_mullo_epi16(d_lo, _mm_sub_epi16(c255, a_lo))),
                       8);
    const __m128i r_hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s_hi, a_hi),
                                     _mm_mullo_epi16(d_hi, _mm_sub_epi16(c255, a_hi))),
                       8);
    const __m128i blended = _mm_or_si128(_mm_packus_epi16(r_lo, r_hi),
                                         _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
    const __m128i opaque = _mm_cmpeq_epi32(a32, _mm_set1_epi32(255));
    const __m128i clear = _mm_cmpeq_epi32(a32, _mm_setzero_si128());
    const __m128i other = _mm_andnot_si128(_mm_or_si128(opaque, clear), blended);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(opaque, s), _mm_and_si128(clear, d)), other);
}

__attribute__((target("avx2"))) void alfa_line_AVX2(const int32_t* src, int32_t n, int32_t* dst) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i top = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    // Plain words up to the destination's next 32-byte boundary, so that the stores align.
    int32_t i = static_cast<int32_t>(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / 4);
    if (i > n) {
        i = n;
    }
    gfx_alfa_line_C(src, i, dst);
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i a32 = _mm256_srli_epi32(s, 24);
        const __m256i s_lo = _mm256_unpacklo_epi8(s, zero);
        const __m256i s_hi = _mm256_unpackhi_epi8(s, zero);
        const __m256i d_lo = _mm256_unpacklo_epi8(d, zero);
        const __m256i d_hi = _mm256_unpackhi_epi8(d, zero);
        const __m256i a_lo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s_lo, 0xFF), 0xFF);
        const __m256i a_hi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s_hi, 0xFF), 0xFF);
        const __m256i r_lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(s_lo, a_lo),
                             _mm256_mullo_epi16(d_lo, _mm256_sub_epi16(c255, a_lo))),
            8);
        const __m256i r_hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(s_hi, a_hi),
                             _mm256_mullo_epi16(d_hi, _mm256_sub_epi16(c255, a_hi))),
            8);
        const __m256i blended = _mm256_or_si256(_mm256_packus_epi16(r_lo, r_hi), top);
        const __m256i opaque = _mm256_cmpeq_epi32(a32, full);
        const __m256i clear = _mm256_cmpeq_epi32(a32, zero);
        __m256i r = _mm256_blendv_epi8(blended, s, opaque);
        r = _mm256_blendv_epi8(r, d, clear);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
    }
    if (i < n) {
        gfx_alfa_line_C(src + i, n - i, dst + i);
    }
}

__attribute__((target("avx2"))) int32_t stretch_groups_AVX2(const gfx_stretch_plan* plan,
                                                            const int32_t* src, int32_t* dst) {
    // The plan's fields in locals: the stores through dst could otherwise alias them, and
    // reloading them after every store stalls the loop.
    const int32_t groups = plan->groups;
    const int32_t lead = plan->lead;
    const int32_t* const bases = plan->base;
    const uint64_t* const lanes = plan->lanes;
    int32_t* out = dst + lead;
    for (int32_t g = 0; g < groups; g++, out += 8) {
        const __m256i idx =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes + g)));
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + bases[g]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permutevar8x32_epi32(words, idx));
    }
    return lead + groups * 8;
}
// The keyed stretch's groups: a group whose eight samples are all opaque is stored whole; in
// any other the opaque samples are blended over the destination words, which the others
// keep (the same words as storing the opaque ones one by one). False when a group was not
// wholly opaque.
__attribute__((target("avx2"))) bool keyed_groups_AVX2(const gfx_stretch_plan* plan,
                                                       const int32_t* src, int32_t* dst) {
    const __m256i opaque = _mm256_set1_epi32(255);
    const int32_t groups = plan->groups;
    const int32_t lead = plan->lead;
    bool whole = true;
    for (int32_t g = 0; g < groups; g++) {
        const int32_t* in = src + plan->base[g];
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i idx = _mm256_cvtepu8_epi32(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&plan->lanes[g])));
        auto* out = reinterpret_cast<__m256i*>(dst + lead + 8 * g);
        const __m256i samples = _mm256_permutevar8x32_epi32(words, idx);
        const __m256i keep = _mm256_cmpeq_epi32(_mm256_srli_epi32(samples, 24), opaque);
        const int kept = _mm256_movemask_epi8(keep);
        if (kept == -1) {
            _mm256_storeu_si256(out, samples);
            continue;
        }
        whole = false;
        if (kept != 0) {
            // The opaque samples over the destination words, which the others keep.
            _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), samples, keep));
        }
    }
    return whole;
}
#endif

#if defined(FBDEMO_NEON)
// Eight pixels at a time, de-interleaved into byte planes: the blend of each colour plane in
// 16-bit lanes, then the shortcuts per pixel (a = 255: the source, a = 0: the destination).
void alfa_line_NEON(const int32_t* src, int32_t n, int32_t* dst) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint8x8x4_t s = vld4_u8(reinterpret_cast<const uint8_t*>(src + i));
        const uint8x8x4_t d = vld4_u8(reinterpret_cast<const uint8_t*>(dst + i));
        const uint8x8_t a = s.val[3];
        const uint8x8_t na = vmvn_u8(a);
        const uint8x8_t opaque = vceq_u8(a, vdup_n_u8(255));
        const uint8x8_t clear = vceq_u8(a, vdup_n_u8(0));
        // The channels written out one by one: a loop over them would keep the planes in
        // memory instead of registers.
        const uint8x8_t b0 = vshrn_n_u16(vmlal_u8(vmull_u8(s.val[0], a), d.val[0], na), 8);
        const uint8x8_t b1 = vshrn_n_u16(vmlal_u8(vmull_u8(s.val[1], a), d.val[1], na), 8);
        const uint8x8_t b2 = vshrn_n_u16(vmlal_u8(vmull_u8(s.val[2], a), d.val[2], na), 8);
        uint8x8x4_t r;
        r.val[0] = vbsl_u8(opaque, s.val[0], vbsl_u8(clear, d.val[0], b0));
        r.val[1] = vbsl_u8(opaque, s.val[1], vbsl_u8(clear, d.val[1], b1));
        r.val[2] = vbsl_u8(opaque, s.val[2], vbsl_u8(clear, d.val[2], b2));
        r.val[3] = vbsl_u8(clear, d.val[3], vdup_n_u8(255));
        vst4_u8(reinterpret_cast<uint8_t*>(dst + i), r);
    }
    if (i < n) {
        gfx_alfa_line_C(src + i, n - i, dst + i);
    }
}
#endif

}  // namespace

void gfx_clear_buffer_FAST(bitmap* dst, int32_t colorwithalpha) {
    if (dst == nullptr) {
        return;
    }
    const rect r = rect_of(dst);
    if (r.w <= 0) {
        return;
    }
    if (r.stride == r.w && r.h > 0) {
        fill_row(r.p, r.w * r.h, colorwithalpha);  // rows without gaps: one run
        return;
    }
    for (int32_t y = 0; y < r.h; y++) {
        fill_row(r.p + y * r.stride, r.w, colorwithalpha);
    }
}

void gfx_set_alpha_FAST(bitmap* dst, int32_t alpha) {
    if (dst == nullptr) {
        return;
    }
    const rect r = rect_of(dst);
    if (r.w <= 0) {
        return;
    }
    const uint32_t top = (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
    for (int32_t y = 0; y < r.h; y++) {
        gfx_set_alpha_row_FAST(r.p + y * r.stride, r.w, top);
    }
}

void gfx_alfa_line_FAST(const int32_t* src_line, int32_t width, int32_t* dst_line) {
#if defined(FBDEMO_X86)
    if (gfx_use_avx2()) {
        alfa_line_AVX2(src_line, width, dst_line);
        return;
    }
    int32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_line + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst_line + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst_line + i), blend4_sse2(s, d));
    }
    if (i < width) {
        gfx_alfa_line_C(src_line + i, width - i, dst_line + i);
    }
#elif defined(FBDEMO_NEON)
    alfa_line_NEON(src_line, width, dst_line);
#else
    gfx_alfa_line_C(src_line, width, dst_line);
#endif
}

void gfx_stretch_plan_init(gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                           const int32_t* dst_row) {
    plan->n = n;
    plan->step = step;
    plan->groups = 0;
    // Words up to the next 32-byte boundary of the destination (rows of a frame share it).
    const auto lead =
        static_cast<int32_t>(((32 - (reinterpret_cast<uintptr_t>(dst_row) & 31)) & 31) / 4);
    plan->lead = lead;
#if defined(FBDEMO_X86)
    if (!gfx_use_avx2()) {
        return;
    }
#elif !defined(FBDEMO_NEON)
    return;
#endif
    if (step > 1024) {
        return;
    }
    const auto ustep = static_cast<uint32_t>(step);
    int32_t g = 0;
    for (; g < gfx_stretch_plan::most_groups && lead + 8 * g + 8 <= n; g++) {
        const auto x0 = static_cast<uint32_t>(lead + 8 * g);
        const auto base = static_cast<int32_t>((x0 * ustep) >> 10);
        if (base + 8 > src_width) {
            break;
        }
        plan->base[g] = base;
#if defined(FBDEMO_NEON)
        for (uint32_t k = 0; k < 8; k++) {
            const auto lane = static_cast<uint8_t>((((x0 + k) * ustep) >> 10) - base);
            // The source words are loaded de-interleaved: byte b of word w is entry 8 * b + w.
            for (uint32_t b = 0; b < 4; b++) {
                plan->bytes[g][4 * k + b] = static_cast<uint8_t>(8 * b + lane);
            }
        }
#else
        uint64_t lanes = 0;
        for (uint32_t k = 0; k < 8; k++) {
            lanes |= static_cast<uint64_t>((((x0 + k) * ustep) >> 10) - base) << (8 * k);
        }
        plan->lanes[g] = lanes;
#endif
    }
    plan->groups = g;
}

void gfx_stretch_row_FAST(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
    const auto step = static_cast<uint32_t>(plan->step);
    int32_t x = 0;
    if (plan->groups > 0) {
        uint32_t s = 0;
        for (; x < plan->lead; x++, s += step) {
            dst[x] = src[s >> 10];
        }
    }
#if defined(FBDEMO_X86)
    if (plan->groups > 0) {
        x = stretch_groups_AVX2(plan, src, dst);
    }
#elif defined(FBDEMO_NEON)
    // The plan's fields in locals: the stores through dst could otherwise alias them.
    const int32_t groups = plan->groups;
    const int32_t* const bases = plan->base;
    const uint8_t(*const bytes)[32] = plan->bytes;
    uint8_t* out = reinterpret_cast<uint8_t*>(dst + plan->lead);
    for (int32_t g = 0; g < groups; g++, out += 32) {
        const auto* in = reinterpret_cast<const uint8_t*>(src + bases[g]);
        const uint8x8x4_t table = vld4_u8(in);
        const uint8x16_t i0 = vld1q_u8(bytes[g]);
        const uint8x16_t i1 = vld1q_u8(bytes[g] + 16);
        vst1q_u8(out,
                 vcombine_u8(vtbl4_u8(table, vget_low_u8(i0)), vtbl4_u8(table, vget_high_u8(i0))));
        vst1q_u8(out + 16,
                 vcombine_u8(vtbl4_u8(table, vget_low_u8(i1)), vtbl4_u8(table, vget_high_u8(i1))));
    }
    if (plan->groups > 0) {
        x = plan->lead + plan->groups * 8;
    }
#endif
    uint32_t s = static_cast<uint32_t>(x) * step;
    for (; x < plan->n; x++, s += step) {
        dst[x] = src[s >> 10];
    }
}

namespace {
// Samples x = from .. to - 1 of a keyed stretch one by one; false if one was not opaque.
bool keyed_samples(const int32_t* src, int32_t* dst, int32_t from, int32_t to, uint32_t step) {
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
}  // namespace

bool gfx_stretch_row_keyed_FAST(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
    const auto step = static_cast<uint32_t>(plan->step);
    if (plan->groups == 0) {
        return keyed_samples(src, dst, 0, plan->n, step);
    }
    const int32_t groups_end = plan->lead + 8 * plan->groups;
    bool whole = keyed_samples(src, dst, 0, plan->lead, step);
#if defined(FBDEMO_X86)
    whole = keyed_groups_AVX2(plan, src, dst) && whole;
#elif defined(FBDEMO_NEON)
    const int32_t groups = plan->groups;
    uint8_t* out = reinterpret_cast<uint8_t*>(dst + plan->lead);
    for (int32_t g = 0; g < groups; g++, out += 32) {
        // De-interleaved, the eight alpha bytes are one plane: all 0xFF, or not.
        const uint8x8x4_t table = vld4_u8(reinterpret_cast<const uint8_t*>(src + plan->base[g]));
        const uint8x16_t i0 = vld1q_u8(plan->bytes[g]);
        const uint8x16_t i1 = vld1q_u8(plan->bytes[g] + 16);
        const uint8x16_t lo =
            vcombine_u8(vtbl4_u8(table, vget_low_u8(i0)), vtbl4_u8(table, vget_high_u8(i0)));
        const uint8x16_t hi =
            vcombine_u8(vtbl4_u8(table, vget_low_u8(i1)), vtbl4_u8(table, vget_high_u8(i1)));
        if (vget_lane_u64(vreinterpret_u64_u8(table.val[3]), 0) == ~uint64_t{0}) {
            vst1q_u8(out, lo);  // all eight source words opaque
            vst1q_u8(out + 16, hi);
            continue;
        }
        // The opaque samples over the destination words, which the others keep.
        const uint32x4_t full = vdupq_n_u32(255);
        const uint32x4_t keep_lo = vceqq_u32(vshrq_n_u32(vreinterpretq_u32_u8(lo), 24), full);
        const uint32x4_t keep_hi = vceqq_u32(vshrq_n_u32(vreinterpretq_u32_u8(hi), 24), full);
        const uint32x4_t both = vandq_u32(keep_lo, keep_hi);
        const uint32x2_t half = vand_u32(vget_low_u32(both), vget_high_u32(both));
        whole = vget_lane_u32(half, 0) == ~0u && vget_lane_u32(half, 1) == ~0u && whole;
        auto* words = reinterpret_cast<uint32_t*>(out);
        vst1q_u32(words, vbslq_u32(keep_lo, vreinterpretq_u32_u8(lo), vld1q_u32(words)));
        vst1q_u32(words + 4, vbslq_u32(keep_hi, vreinterpretq_u32_u8(hi), vld1q_u32(words + 4)));
    }
#endif
    return keyed_samples(src, dst, groups_end, plan->n, step) && whole;
}

// The keyed scaled copy, with the same samples as the plain one. A destination row whose
// source row is opaque wherever it is sampled is written whole, so the next destination row
// that samples the same source row is a copy of it. Rows that are not wholly opaque take the
// plain per-pixel test. Sizes outside the plain loops' simple range go to the plain copy.
void gfx_bitmap_copy_scaling_with_key_FAST(bitmap* src, bitmap* dst) {
    const rect s = rect_of(src);
    const rect d = rect_of(dst);
    if (d.w <= 0 || d.h <= 0) {
        return;
    }
    if (s.w <= 0 || s.h <= 0 || s.w >= 2097152 || s.h >= 2097152) {
        gfx_bitmap_copy_scaling_with_key_C(src, dst);
        return;
    }
    const int32_t dx = (s.w * 1024) / d.w;
    const int32_t dy = (s.h * 1024) / d.h;
    // x * dx < d.w * dx <= s.w * 1024: every sample lies inside the source, as in the
    // plain copy.
    gfx_stretch_plan plan;
    gfx_stretch_plan_init(&plan, s.w, d.w, dx, d.p);
    int32_t whole_row = -1;  // the source row of the last destination row written whole
    uint32_t sy = 0;
    for (int32_t y = 0; y < d.h; y++, sy += static_cast<uint32_t>(dy)) {
        const auto row = static_cast<int32_t>(sy >> 10);
        int32_t* out = d.p + y * d.stride;
        if (row == whole_row) {
            std::memcpy(out, out - d.stride, static_cast<size_t>(d.w) * 4);
            continue;
        }
        const int32_t* in = s.p + row * s.stride;
        // A row whose every sample was opaque has been written whole.
        whole_row = gfx_stretch_row_keyed_FAST(&plan, in, out) ? row : -1;
    }
}
