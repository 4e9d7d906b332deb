// The scenes' table: the one place of the scenes that knows both the plain references and the
// fast scene code (the fast ring, the tunnel's trail, the fused fade), and chooses once. The
// fast scene code is plain C++; what it runs of vector code comes from the library's kernel
// set that this table holds.
#include <cstdint>

#include "demo.h"
#include "demo_fade.h"
#include "demo_tunnel.h"
#include "gfx_fast_variants.h"

namespace {

struct scene_table {
    // The kernels that the fast scene code runs over; null when vector code is off: every
    // scene runs its plain reference.
    const gfx_kernels* kernels;
};

const scene_table& table() {
    static const scene_table t{gfx_kernel_table().chosen};
    return t;
}

}  // namespace

void Effect_Ring(bitmap* Frame_bitmap, int32_t cx, int32_t cy, int32_t dia,
                 int32_t colorwithalpha) {
    if (const gfx_kernels* k = table().kernels) {
        Effect_Ring_FAST(k, Frame_bitmap, cx, cy, dia, colorwithalpha);
    } else {
        Effect_Ring_C(Frame_bitmap, cx, cy, dia, colorwithalpha);
    }
}

void Tunnel_Draw_Frame(bitmap* Frame_bitmap, tunnel_trail* trail, const tunnel_rings* r) {
    const gfx_kernels* k = table().kernels;
    if (k != nullptr && trail->at != nullptr) {
        Tunnel_Draw_Frame_FAST(k, Frame_bitmap, trail, r);
    } else {
        Tunnel_Draw_Frame_C(Frame_bitmap, r);
    }
}

bool Fade_Frame_Needs_Scratch(const bitmap* src, const bitmap* Frame_bitmap) {
    return table().kernels == nullptr || !Fade_Frame_FAST_Takes(src, Frame_bitmap);
}

void Fade_Frame(bitmap* src, bitmap* tmp, bitmap* Frame_bitmap, int32_t alpha) {
    if (const gfx_kernels* k = table().kernels) {
        Fade_Frame_FAST(k, src, tmp, Frame_bitmap, alpha);
    } else {
        Fade_Frame_C(src, tmp, Frame_bitmap, alpha);
    }
}
