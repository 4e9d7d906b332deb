// The AVX2 kernels: the only file of the library built with -mavx2, run only where the
// processor has AVX2. The set that uses them takes the SSE2 kernels for everything else.
#include "gfx_kernels.h"

#if defined(FBDEMO_X86)
#include <immintrin.h>

#include <cstdint>

// Eight pixels at a time, as the SSE2 blend does four; the stores aligned.
void gfx_blend_row_AVX2(const int32_t* src, int32_t n, int32_t* dst) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i top = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = gfx_words_before_alignment(dst);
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

// The groups' tables: per destination word, which of the group's eight source words it takes,
// a byte each.
void gfx_stretch_plan_init_AVX2(gfx_stretch_plan* plan, int32_t src_width, int32_t n, int32_t step,
                                const int32_t* dst_row) {
    gfx_stretch_plan_groups_C(plan, src_width, n, step, dst_row);
    const auto ustep = static_cast<uint32_t>(step);
    for (int32_t g = 0; g < plan->groups; g++) {
        const auto x0 = static_cast<uint32_t>(plan->lead + 8 * g);
        uint64_t lanes = 0;
        for (uint32_t k = 0; k < 8; k++) {
            lanes |= static_cast<uint64_t>(gfx_stretch_lane(x0 + k, ustep, plan->base[g]))
                     << (8 * k);
        }
        plan->lanes[g] = lanes;
    }
}

void gfx_stretch_row_AVX2(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
    // The plan's fields in locals: the stores through dst could otherwise alias them, and
    // reloading them after every store stalls the loop.
    const auto step = static_cast<uint32_t>(plan->step);
    const int32_t groups = plan->groups;
    const int32_t lead = plan->lead;
    const int32_t* const bases = plan->base;
    const uint64_t* const lanes = plan->lanes;
    if (groups == 0) {
        gfx_stretch_words(src, dst, 0, plan->n, step);
        return;
    }
    gfx_stretch_words(src, dst, 0, lead, step);
    int32_t* out = dst + lead;
    for (int32_t g = 0; g < groups; g++, out += 8) {
        const __m256i idx =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lanes + g)));
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + bases[g]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permutevar8x32_epi32(words, idx));
    }
    gfx_stretch_words(src, dst, lead + groups * 8, plan->n, step);
}

// A group whose eight samples are all opaque is stored whole; in any other the opaque samples
// are blended over the destination words, which the others keep (the same words as storing
// the opaque ones one by one).
bool gfx_stretch_row_keyed_AVX2(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
    const auto step = static_cast<uint32_t>(plan->step);
    const int32_t groups = plan->groups;
    const int32_t lead = plan->lead;
    if (groups == 0) {
        return gfx_stretch_words_keyed(src, dst, 0, plan->n, step);
    }
    bool whole = gfx_stretch_words_keyed(src, dst, 0, lead, step);
    const __m256i opaque = _mm256_set1_epi32(255);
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
            _mm256_storeu_si256(out, _mm256_blendv_epi8(_mm256_loadu_si256(out), samples, keep));
        }
    }
    return gfx_stretch_words_keyed(src, dst, lead + 8 * groups, plan->n, step) && whole;
}
#endif
