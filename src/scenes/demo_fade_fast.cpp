// The fast fade frame: the picture's alpha set, each sampled picture row faded once into a
// row of its own and stretched straight into the frame, the frame rows that sample the same
// picture row copied. No scratch bitmap is cleared, blended or read.
#include <cstdint>
#include <cstring>

#include "demo_fade.h"
#include "gfx_fast_variants.h"
#include "gfx_simd_arch.h"

#if defined(FBDEMO_X86)
#include <immintrin.h>
#elif defined(FBDEMO_NEON)
#include <arm_neon.h>
#endif

namespace {

constexpr int32_t most_columns = 4096;  // the faded row lives on the stack
constexpr uint32_t keep_colour = 0x00FFFFFFu;
constexpr uint32_t opaque = 0xFF000000u;

// For a8 from 0 to 254: sets the alpha byte of the row's n words to a8 (the picture's new
// words) and stores the faded words in `out`, the blend of each new word over opaque black:
// every colour channel (a8 * c) >> 8 (the black's share adds nothing) under an opaque alpha
// byte, 0 giving opaque black. (At 255 the faded word is the new word itself.)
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
        _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(old, keep), vt));
        // Every byte times a8, high byte kept; the alpha lane is then forced opaque.
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), weight), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(old, zero), weight), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), full));
    }
#elif defined(FBDEMO_NEON)
    const uint32x4_t keep = vdupq_n_u32(keep_colour);
    const uint32x4_t vt = vdupq_n_u32(top);
    const uint8x16_t full = vreinterpretq_u8_u32(vdupq_n_u32(opaque));
    const uint8x8_t weight = vdup_n_u8(static_cast<uint8_t>(a8));
    for (; i + 4 <= n; i += 4) {
        auto* q = reinterpret_cast<uint32_t*>(p + i);
        const uint32x4_t old = vld1q_u32(q);
        vst1q_u32(q, vorrq_u32(vandq_u32(old, keep), vt));
        // Every byte times a8, high byte kept; the alpha lane is then forced opaque.
        const uint8x16_t bytes = vreinterpretq_u8_u32(old);
        const uint8x16_t faded =
            vorrq_u8(vcombine_u8(vshrn_n_u16(vmull_u8(vget_low_u8(bytes), weight), 8),
                                 vshrn_n_u16(vmull_u8(vget_high_u8(bytes), weight), 8)),
                     full);
        vst1q_u8(reinterpret_cast<uint8_t*>(out + i), faded);
    }
#endif
    for (; i < n; i++) {
        const uint32_t old = static_cast<uint32_t>(p[i]);
        p[i] = static_cast<int32_t>((old & keep_colour) | top);
        const uint32_t r = (a8 * ((old >> 16) & 0xFF)) >> 8;
        const uint32_t g = (a8 * ((old >> 8) & 0xFF)) >> 8;
        const uint32_t b = (a8 * (old & 0xFF)) >> 8;
        out[i] = static_cast<int32_t>(opaque | (r << 16) | (g << 8) | b);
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
    const uint32_t top = a8 << 24;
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
            gfx_set_alpha_row_FAST(sp + rows_set * ss, sw, top);  // not sampled
        }
        int32_t* in = sp + row * ss;
        if (a8 == 255) {
            gfx_set_alpha_row_FAST(in, sw, top);  // the opaque picture row is the faded row
            gfx_stretch_row_FAST(&plan, in, out);
        } else {
            set_alpha_and_fade(in, sw, a8, faded);
            gfx_stretch_row_FAST(&plan, faded, out);
        }
        rows_set = row + 1;
        faded_row = row;
    }
    for (; rows_set < sh; rows_set++) {
        gfx_set_alpha_row_FAST(sp + rows_set * ss, sw, top);
    }
}
