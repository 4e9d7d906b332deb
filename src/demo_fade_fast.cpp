// The fast fade frame: the picture's alpha set, each sampled picture row faded once into a
// row of its own and stretched straight into the frame, the frame rows that sample the same
// picture row copied. No scratch bitmap is cleared, blended or read.
#include <cstdint>
#include <cstring>

#include "demo_fade.h"
#include "gfx_fast_variants.h"
#include "gfx_simd_arch.h"

namespace {

constexpr int32_t most_columns = 4096;  // the faded row lives on the stack
constexpr uint32_t keep_colour = 0x00FFFFFFu;
constexpr uint32_t opaque = 0xFF000000u;

// Sets the alpha byte of the row's n words to a8 (the picture's new words) and, with `out`,
// stores the faded words there: the blend of each new word over opaque black. For a8 = 255
// that is the new word itself; for any other a8 every colour channel becomes (a8 * c) >> 8
// (the black's share adds nothing) under an opaque alpha byte, 0 giving opaque black.
void set_alpha_and_fade(int32_t* p, int32_t n, uint32_t a8, int32_t* out) {
    const uint32_t top = a8 << 24;
    int32_t i = 0;
#if defined(FBDEMO_X86)
    const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(keep_colour));
    const __m128i vt = _mm_set1_epi32(static_cast<int32_t>(top));
    const __m128i full = _mm_set1_epi32(static_cast<int32_t>(opaque));
    const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(a8));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i old = _mm_loadu_si128(q);
        const __m128i now = _mm_or_si128(_mm_and_si128(old, keep), vt);
        _mm_storeu_si128(q, now);
        if (out == nullptr) {
            continue;
        }
        __m128i faded;
        if (a8 == 255) {
            faded = now;
        } else {
            // Every byte times a8, high byte kept; the alpha lane is then forced opaque.
            const __m128i lo =
                _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), weight), 8);
            const __m128i hi =
                _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(old, zero), weight), 8);
            faded = _mm_or_si128(_mm_packus_epi16(lo, hi), full);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), faded);
    }
#elif defined(FBDEMO_NEON)
    const uint32x4_t keep = vdupq_n_u32(keep_colour);
    const uint32x4_t vt = vdupq_n_u32(top);
    const uint8x16_t full = vreinterpretq_u8_u32(vdupq_n_u32(opaque));
    const uint8x8_t weight = vdup_n_u8(static_cast<uint8_t>(a8));
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<uint32_t*>(p + i);
        const uint32x4_t old = vld1q_u32(q);
        const uint32x4_t now = vorrq_u32(vandq_u32(old, keep), vt);
        vst1q_u32(q, now);
        if (out == nullptr) {
            continue;
        }
        uint8x16_t faded;
        if (a8 == 255) {
            faded = vreinterpretq_u8_u32(now);
        } else {
            // Every byte times a8, high byte kept; the alpha lane is then forced opaque.
            const uint8x16_t bytes = vreinterpretq_u8_u32(old);
            faded = vorrq_u8(vcombine_u8(vshrn_n_u16(vmull_u8(vget_low_u8(bytes), weight), 8),
                                         vshrn_n_u16(vmull_u8(vget_high_u8(bytes), weight), 8)),
                             full);
        }
        vst1q_u8(reinterpret_cast<uint8_t*>(out + i), faded);
    }
#endif
    for (; i < n; i++) {
        const uint32_t old = static_cast<uint32_t>(p[i]);
        const uint32_t now = (old & keep_colour) | top;
        p[i] = static_cast<int32_t>(now);
        if (out == nullptr) {
            continue;
        }
        if (a8 == 255) {
            out[i] = static_cast<int32_t>(now);
        } else {
            const uint32_t r = (a8 * ((old >> 16) & 0xFF)) >> 8;
            const uint32_t g = (a8 * ((old >> 8) & 0xFF)) >> 8;
            const uint32_t b = (a8 * (old & 0xFF)) >> 8;
            out[i] = static_cast<int32_t>(opaque | (r << 16) | (g << 8) | b);
        }
    }
}

}  // namespace

void Fade_Frame_FAST(bitmap* src, bitmap* tmp, bitmap* Frame_bitmap, int32_t alpha) {
    const int32_t sw = src->width, sh = src->height;
    const int32_t dw = Frame_bitmap->width, dh = Frame_bitmap->height;
    // The plain frame blends and stretches over the scratch bitmap's size: the two agree
    // only when it is the picture's.
    if (tmp->width != sw || tmp->height != sh || sw <= 0 || sh <= 0 || sw > most_columns ||
        sh >= 2097152 || dw <= 0 || dh <= 0) {
        Fade_Frame_C(src, tmp, Frame_bitmap, alpha);
        return;
    }
    const uint32_t a8 = static_cast<uint32_t>(alpha) & 0xFFu;
    const intptr_t ss = src->buffer_width, ds = Frame_bitmap->buffer_width;
    int32_t* const sp = src->pBitmap;
    int32_t* const dp = Frame_bitmap->pBitmap;
    // x * dx < dw * dx <= sw * 1024, likewise for rows: every sample lies in the picture.
    const int32_t dx = (sw * 1024) / dw;
    const int32_t dy = (sh * 1024) / dh;
    gfx_stretch_plan plan;
    gfx_stretch_plan_init(&plan, sw, dw, dx, dp);
    int32_t faded[most_columns];
    int32_t rows_set = 0;    // picture rows whose alpha is set
    int32_t faded_row = -1;  // the picture row that the last frame row was stretched from
    uint32_t sy = 0;
    for (int32_t y = 0; y < dh; y++, sy += static_cast<uint32_t>(dy)) {
        const auto row = static_cast<int32_t>(sy >> 10);
        int32_t* out = dp + y * ds;
        if (row == faded_row) {
            std::memcpy(out, out - ds, static_cast<size_t>(dw) * sizeof(int32_t));
            continue;
        }
        for (; rows_set < row; rows_set++) {
            set_alpha_and_fade(sp + rows_set * ss, sw, a8, nullptr);  // not sampled
        }
        set_alpha_and_fade(sp + row * ss, sw, a8, faded);
        rows_set = row + 1;
        gfx_stretch_row_FAST(&plan, faded, out);
        faded_row = row;
    }
    for (; rows_set < sh; rows_set++) {
        set_alpha_and_fade(sp + rows_set * ss, sw, a8, nullptr);
    }
}
