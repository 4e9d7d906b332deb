// The AVX2 kernels and their set: the only file of the library built with -mavx2, run only
// where the processor has AVX2. The set is the SSE2 one with the slots that AVX2 adds.
#include "gfx_kernels.h"

#if defined(FBDEMO_X86)
#include <immintrin.h>

#include <cstdint>

namespace {

// Eight pixels of the row blend, as the SSE2 kernels' blend4 does four.
inline __m256i blend8(__m256i s, __m256i d) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i full = _mm256_set1_epi32(255);
    const __m256i top = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    const __m256i a32 = _mm256_srli_epi32(s, 24);
    const __m256i s_lo = _mm256_unpacklo_epi8(s, zero);
    const __m256i s_hi = _mm256_unpackhi_epi8(s, zero);
    const __m256i d_lo = _mm256_unpacklo_epi8(d, zero);
    const __m256i d_hi = _mm256_unpackhi_epi8(d, zero);
    const __m256i a_lo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s_lo, 0xFF), 0xFF);
    const __m256i a_hi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s_hi, 0xFF), 0xFF);
    const __m256i r_lo =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s_lo, a_lo),
                                           _mm256_mullo_epi16(d_lo, _mm256_sub_epi16(c255, a_lo))),
                          8);
    const __m256i r_hi =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s_hi, a_hi),
                                           _mm256_mullo_epi16(d_hi, _mm256_sub_epi16(c255, a_hi))),
                          8);
    const __m256i blended = _mm256_or_si256(_mm256_packus_epi16(r_lo, r_hi), top);
    const __m256i opaque = _mm256_cmpeq_epi32(a32, full);
    const __m256i clear = _mm256_cmpeq_epi32(a32, zero);
    __m256i r = _mm256_blendv_epi8(blended, s, opaque);
    r = _mm256_blendv_epi8(r, d, clear);
    return r;
}

}  // namespace

// Eight pixels at a time; the stores aligned.
static void gfx_blend_row_AVX2(const int32_t* src, int32_t n, int32_t* dst) {
    int32_t i = gfx_words_before_alignment(dst);
    if (i > n) {
        i = n;
    }
    gfx_alfa_line_C(src, i, dst);
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8(s, d));
    }
    if (i < n) {
        gfx_alfa_line_C(src + i, n - i, dst + i);
    }
}

// The groups' tables: per destination word, which of the group's eight source words it takes,
// a byte each.
static void gfx_stretch_plan_init_AVX2(gfx_stretch_plan* plan, int32_t src_width, int32_t n,
                                       int32_t step, const int32_t* dst_row) {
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

static void gfx_stretch_row_AVX2(const gfx_stretch_plan* plan, const int32_t* src, int32_t* dst) {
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
static bool gfx_stretch_row_keyed_AVX2(const gfx_stretch_plan* plan, const int32_t* src,
                                       int32_t* dst) {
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

// The presenter's row conversion (gfx_panel_kernels.h): 16-bit panels, sixteen words a round;
// the other layouts take the plain kernel.
namespace {

// As the SSE2 kernel's: the rounding rule in the low 16 bits of each 32-bit lane.
__m256i narrow(__m256i v, int16_t mul) {
    const __m256i y =
        _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi32(mul)), _mm256_set1_epi32(127));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(y, _mm256_srli_epi16(y, 8)), _mm256_set1_epi32(1)), 8);
}

__m256i pack565(__m256i w, bool red_high) {
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i r = narrow(_mm256_and_si256(_mm256_srli_epi32(w, 16), byte), 31);
    const __m256i g = narrow(_mm256_and_si256(_mm256_srli_epi32(w, 8), byte), 63);
    const __m256i b = narrow(_mm256_and_si256(w, byte), 31);
    const __m256i high = red_high ? r : b;
    const __m256i low = red_high ? b : r;
    const __m256i o =
        _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(high, 11), _mm256_slli_epi32(g, 5)), low);
    return _mm256_srai_epi32(_mm256_slli_epi32(o, 16), 16);
}

}  // namespace

static void gfx_panel_row_AVX2(const gfx_panel_format* f, const int32_t* src, int32_t n,
                               uint8_t* dst) {
    int32_t i = 0;
    if (f->kind == gfx_panel_kind::rgb565 || f->kind == gfx_panel_kind::bgr565) {
        const bool red_high = f->kind == gfx_panel_kind::rgb565;
        for (; i + 16 <= n; i += 16) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
            // The pack works within each 128-bit half: words 0-3, 8-11, 4-7, 12-15.
            const __m256i packed = _mm256_packs_epi32(pack565(a, red_high), pack565(b, red_high));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i),
                                _mm256_permute4x64_epi64(packed, 0xD8));
        }
    }
    gfx_panel_row_C(f, src + i, n - i, dst + static_cast<intptr_t>(i) * f->bytes);
}

// The SSE2 set with the slots that AVX2 adds.
const gfx_kernels* gfx_kernel_set_AVX2() {
    static const gfx_kernels set = gfx_set_over(
        *gfx_kernel_set_SSE2(), &gfx_kernels::isa, gfx_isa::avx2, &gfx_kernels::blend_row,
        gfx_blend_row_AVX2, &gfx_kernels::stretch_plan_init, gfx_stretch_plan_init_AVX2,
        &gfx_kernels::stretch_row, gfx_stretch_row_AVX2, &gfx_kernels::stretch_row_keyed,
        gfx_stretch_row_keyed_AVX2, &gfx_kernels::panel_row, gfx_panel_row_AVX2);
    return &set;
}
#endif
