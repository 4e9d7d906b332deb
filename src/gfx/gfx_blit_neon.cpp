// The row blend with NEON: eight pixels per step, de-interleaved into blue, green, red and
// alpha lanes. Built only where the compiler targets NEON; gfx_blit.cpp chooses it.
#include "gfx_blit_variants.h"

#if defined(FBDEMO_HAVE_NEON)
#include <arm_neon.h>

// For each colour lane: out = (s * a + d * (255 - a)) >> 8, widened to 16 bits for the sum
// (at most 65025) and narrowed back. The destination's alpha lanes are kept; there are no
// shortcuts for alpha 0 or 255, and the last width % 8 pixels are left alone.
void gfx_alfa_line_neon_NEON(const int32_t* src_line, int32_t width, int32_t* dst_line) {
    const int32_t n = width / 8;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src_line);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst_line);
    const uint8x8_t full = vdup_n_u8(255);
    for (int32_t k = 0; k < n; k++, s += 32, d += 32) {
        const uint8x8x4_t sp = vld4_u8(s);  // val[0] blue, [1] green, [2] red, [3] alpha
        uint8x8x4_t dp = vld4_u8(d);
        const uint8x8_t a = sp.val[3];
        const uint8x8_t na = vsub_u8(full, a);
        for (int c = 0; c < 3; c++) {
            const uint16x8_t sum = vmlal_u8(vmull_u8(sp.val[c], a), dp.val[c], na);
            dp.val[c] = vshrn_n_u16(sum, 8);
        }
        vst4_u8(d, dp);
    }
}
#endif
