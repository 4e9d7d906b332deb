// The fade under a memory bound: where its scratch bitmap does not fit, it draws nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "demo.h"
#include "demo_fade.h"
#include "fake_meminfo.h"
#include "gfx_lib.h"
#include "test_bitmaps.h"

namespace {

// The plain fade frame needs a scratch bitmap of the picture's size: where it does not fit,
// the fade draws nothing. The fast frame needs none, so there the same fade plays whole (a
// 6000 x 4000 photo, 96 MB, under the unit's 128 MiB: once fitted, not twice); the plain
// frame with vector code off still draws nothing.
TEST(MemoryLimits, AFadeWhoseScratchBitmapDoesNotFitDrawsNothing) {
    fbtest::BitmapPtr picture = fbtest::filled_bitmap(800, 600, 0x00123456);
    fbtest::BitmapPtr frame = fbtest::filled_bitmap(8, 8, 0x01020304);
    auto memory = fbtest::FakeMeminfo::available_kib(1000);
    FILE* device = std::tmpfile();
    ASSERT_NE(device, nullptr);
    Fade_Picture(device, frame.get(), picture.get(), 20);
    if (Fade_Frame_Needs_Scratch(picture.get(), frame.get())) {
        EXPECT_EQ(std::ftell(device), 0) << "a frame was written";
        for (int i = 0; i < 64; i++) {
            ASSERT_EQ(frame.get()->pBitmap[i], 0x01020304);
        }
    } else {
        EXPECT_EQ(std::ftell(device), 64 * 4) << "each frame is written from the start";
        EXPECT_EQ(static_cast<uint32_t>(frame.get()->pBitmap[0]), 0xFF123456u);
    }
    std::fclose(device);
    // Off the vector code, or for sizes the fast frame does not draw, the scratch is needed.
    bitmap none = *frame.get();
    none.width = 0;
    EXPECT_TRUE(Fade_Frame_Needs_Scratch(picture.get(), &none));
}

}  // namespace
