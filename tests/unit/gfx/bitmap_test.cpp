// Bitmaps and views, clearing and alpha, and the two operations that write to the devices.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx_lib.h"
#include "stdout_capture.h"
#include "test_bitmaps.h"
#include "test_support.h"

namespace {

using fbtest::BitmapPtr;

// Fills an owning bitmap with 0, 1, 2, ... so that every word tells its index.
void number_pixels(bitmap* b) {
    for (int32_t i = 0; i < b->width * b->height; i++) {
        b->pBitmap[i] = i;
    }
}

// Compares every field of a record, in the record's order.
void expect_record(const bitmap* got, const bitmap& want) {
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->pBitmap, want.pBitmap);
    EXPECT_EQ(got->width, want.width);
    EXPECT_EQ(got->height, want.height);
    EXPECT_EQ(got->buffer_width, want.buffer_width);
    EXPECT_EQ(got->color_key, want.color_key);
    EXPECT_EQ(got->color_key_in_use, want.color_key_in_use);
    EXPECT_EQ(got->original, want.original);
}

TEST(Bitmap, CreateBufferSetsEveryField) {
    BitmapPtr b(gfx_create_buffer(3, 2));
    ASSERT_NE(b.get(), nullptr);
    expect_record(b.get(), {b->pBitmap, 3, 2, 3, 0x00FFFFFF, 0, 1});
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(b->pBitmap[i], 0) << "word " << i;
    }
}

// Zero and negative sizes give no bitmap, nor does a byte count x * y * 4 beyond a signed
// 32-bit value (which would otherwise wrap to a buffer smaller than x * y words). The rows
// with a note are fixed faults of the size check.
TEST(Bitmap, CreateBufferRefusesUnfitSizes) {
    struct Size {
        int32_t x, y;
        const char* regression = "";
    };
    const Size sizes[] = {
        {0, 0},
        {0, 5},
        {5, 0},
        {-1, 5},
        {5, -1},
        {-3, -3},
        {INT32_MIN, 1},
        {INT32_MIN, -1},
        {46341, 46341},
        {1 << 16, 1 << 15},
        {1 << 29, 2},
        {1 << 15, 1 << 14},
        {INT32_MAX, 1},
        {1, INT32_MAX},
        {INT32_MAX, INT32_MAX,
         "the byte count of the largest sizes overflowed even a 64-bit product"},
        {INT32_MAX, 1 << 30, "the same with a width of 2^31 - 1 and a large height"},
    };
    for (const auto& s : sizes) {
        bitmap* b = gfx_create_buffer(s.x, s.y);
        EXPECT_EQ(b, nullptr) << s.x << " x " << s.y << " " << s.regression;
        gfx_free_bitmap(b);
    }
}

TEST(Bitmap, CreateBufferAcceptsOnePixelAndTheDefaultFrame) {
    BitmapPtr one(gfx_create_buffer(1, 1));
    ASSERT_NE(one.get(), nullptr);
    EXPECT_EQ(one->pBitmap[0], 0);
    BitmapPtr frame(gfx_create_buffer(1680, 1050));
    ASSERT_NE(frame.get(), nullptr);
    frame->pBitmap[1680 * 1050 - 1] = 7;  // the last word is ours
}

TEST(Bitmap, ViewsAndViewsOfViewsAddressTheParent) {
    BitmapPtr parent(gfx_create_buffer(10, 6));
    number_pixels(parent.get());
    BitmapPtr view(gfx_map_bitmap_from_buffer(parent.get(), 2, 1, 4, 3));
    expect_record(view.get(), {parent->pBitmap + 12, 4, 3, 10, -1, 0, 0});
    EXPECT_EQ(gfx_get_color_from_buffer(view.get(), 1, 1), 3 + 2 * 10);

    view->pBitmap[1 + 1 * view->buffer_width] = -5;
    EXPECT_EQ(gfx_get_color_from_buffer(parent.get(), 3, 2), -5);

    BitmapPtr inner(gfx_map_bitmap_from_buffer_with_color_key(view.get(), 1, 1, 2, 2, 0x123456, 7));
    expect_record(inner.get(), {parent->pBitmap + 3 + 2 * 10, 2, 2, 10, 0x123456, 7, 0});
    EXPECT_EQ(gfx_get_color_from_buffer(inner.get(), 1, 1), 4 + 3 * 10);
}

// Clearing or setting the alpha of a view touches exactly the view's rectangle.
TEST(Bitmap, ClearAndSetAlphaOfAViewLeaveTheNeighbours) {
    BitmapPtr parent(gfx_create_buffer(6, 5));
    number_pixels(parent.get());
    BitmapPtr view(gfx_map_bitmap_from_buffer(parent.get(), 1, 1, 3, 2));
    gfx_clear_buffer(view.get(), static_cast<int32_t>(0x80ABCDEFu));
    for (int32_t y = 0; y < 5; y++) {
        for (int32_t x = 0; x < 6; x++) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            const int32_t want = inside ? static_cast<int32_t>(0x80ABCDEFu) : y * 6 + x;
            EXPECT_EQ(gfx_get_color_from_buffer(parent.get(), x, y), want) << x << "," << y;
        }
    }
    BitmapPtr column(gfx_map_bitmap_from_buffer(parent.get(), 4, 0, 1, 5));
    gfx_set_alpha(column.get(), 0x42);
    for (int32_t y = 0; y < 5; y++) {
        EXPECT_EQ(gfx_get_color_from_buffer(parent.get(), 3, y) & 0xFF000000u,
                  y >= 1 && y < 3 ? 0x80000000u : 0u);
        EXPECT_EQ(gfx_get_color_from_buffer(parent.get(), 4, y), 0x42000000 | (y * 6 + 4));
        EXPECT_EQ(gfx_get_color_from_buffer(parent.get(), 5, y), y * 6 + 5);
    }
}

// The alpha byte becomes the low eight bits of alpha; the colour bytes never change.
TEST(Bitmap, SetAlphaKeepsOnlyTheLowEightBits) {
    struct Case {
        int32_t alpha;
        uint32_t top;
    };
    const Case cases[] = {{0x1FF, 0xFF}, {0, 0},     {0x80, 0x80},      {0xFF, 0xFF},
                          {-1, 0xFF},    {0x100, 0}, {0x7FFFFF01, 0x01}};
    const uint32_t colors[] = {0x00000000u, 0xFF123456u, 0x7FFFFFFFu, 0x80000001u};
    for (const auto& c : cases) {
        BitmapPtr b(gfx_create_buffer(4, 1));
        for (int i = 0; i < 4; i++) {
            b->pBitmap[i] = static_cast<int32_t>(colors[i]);
        }
        gfx_set_alpha(b.get(), c.alpha);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(static_cast<uint32_t>(b->pBitmap[i]), (colors[i] & 0xFFFFFFu) | c.top << 24)
                << "alpha " << c.alpha << " word " << i;
        }
    }
}

TEST(Bitmap, NullRecordsAreAcceptedWhereTheyMayBe) {
    gfx_free_bitmap(nullptr);
    gfx_clear_buffer(nullptr, 1);
    gfx_set_alpha(nullptr, 1);
}

// Only original == 1 owns pixels: releasing a view or a record with any other value frees
// the record alone, and the parent's pixels stay usable (the sanitizer build checks both).
TEST(Bitmap, ReleasingAViewLeavesTheParentsPixels) {
    bitmap* parent = gfx_create_buffer(4, 4);
    number_pixels(parent);
    gfx_free_bitmap(gfx_map_bitmap_from_buffer(parent, 1, 1, 2, 2));

    int32_t pixels[4] = {1, 2, 3, 4};
    for (int32_t not_one : {0, 2, -1}) {
        auto* rec = static_cast<bitmap*>(std::malloc(sizeof(bitmap)));
        *rec = bitmap{pixels, 2, 2, 2, 0, 0, not_one};
        gfx_free_bitmap(rec);
    }
    EXPECT_EQ(pixels[3], 4);
    EXPECT_EQ(gfx_get_color_from_buffer(parent, 3, 3), 15);
    gfx_free_bitmap(parent);
}

// A stream on a scratch file standing in for the frame-buffer device.
struct DeviceFile {
    fbtest::TempDir dir;
    std::string path = dir.file("fb0");
};

std::string frame_bytes(const bitmap* b) {
    return std::string(reinterpret_cast<const char*>(b->pBitmap),
                       static_cast<size_t>(b->width) * b->height * 4);
}

// Each presentation writes the frame's width * height words from byte 0, every time, and
// nothing else: a longer device keeps the bytes past the frame.
TEST(FrameOutput, EveryPresentationWritesTheWholeFrameFromOffsetZero) {
    DeviceFile dev;
    fbtest::write_file(dev.path, std::string(40, 'x'));
    FILE* f = std::fopen(dev.path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    BitmapPtr frame(gfx_create_buffer(3, 2));
    for (int32_t round = 1; round <= 3; round++) {
        for (int32_t i = 0; i < 6; i++) {
            frame->pBitmap[i] =
                static_cast<int32_t>(0x01020304u * static_cast<uint32_t>(round)) + i;
        }
        gfx_update_frame(f, frame.get());
        std::fflush(f);
        EXPECT_EQ(fbtest::read_file(dev.path), frame_bytes(frame.get()) + std::string(16, 'x'))
            << "presentation " << round;
    }
    std::fclose(f);
}

TEST(FrameOutput, TheDefaultFrameIs7056000Bytes) {
    DeviceFile dev;
    FILE* f = std::fopen(dev.path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    BitmapPtr frame(gfx_create_buffer(1680, 1050));
    gfx_clear_buffer(frame.get(), static_cast<int32_t>(0xFF000000u));
    gfx_update_frame(f, frame.get());
    frame->pBitmap[0] = 0x00332211;
    gfx_update_frame(f, frame.get());
    std::fclose(f);
    const std::string got = fbtest::read_file(dev.path);
    ASSERT_EQ(got.size(), 7056000u);
    // Little-endian words: blue, green, red, alpha.
    EXPECT_EQ(got.substr(0, 8), std::string("\x11\x22\x33\x00\x00\x00\x00\xFF", 8));
}

// Write errors are not examined: a device that refuses every byte leaves the caller running.
// The stream is unbuffered, as the programs open their frame buffer.
TEST(FrameOutput, ADeviceThatFailsEveryWriteIsIgnored) {
    FILE* f = std::fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    BitmapPtr frame(gfx_create_buffer(64, 48));
    gfx_update_frame(f, frame.get());
    gfx_update_frame(f, frame.get());
    EXPECT_TRUE(std::ferror(f));
    std::fclose(f);
}

TEST(InitDisplay, WritesTheSeventeenBytesAndPrintsOneLine) {
    DeviceFile dev;
    FILE* f = std::fopen(dev.path.c_str(), "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("prologue\n", f);
    const std::string out = fbtest::capture_stdout([&] { gfx_init_display(f); });
    std::fclose(f);
    EXPECT_EQ(out, "Reconf display: Complete\n");
    const std::string console = fbtest::read_file(dev.path);
    EXPECT_EQ(console, "prologue\n\033[9;0]\033[?17;0;0c\n");
    EXPECT_EQ(console.size(), 9u + 17u);
}

TEST(InitDisplay, NullStreamWritesAndPrintsNothing) {
    EXPECT_EQ(fbtest::capture_stdout([] { gfx_init_display(nullptr); }), "");
}

}  // namespace

// The version the library reports is its headers', the release's, and the encoding orders
// releases as their numbers do.
TEST(Version, RunningLibraryIsTheHeadersAndTheRelease) {
    EXPECT_EQ(gfx_version(), FBGFX_VERSION);
    std::string release =
        std::to_string(FBGFX_VERSION_MAJOR) + "." + std::to_string(FBGFX_VERSION_MINOR);
    if (FBGFX_VERSION_PATCH != 0) {
        release += "." + std::to_string(FBGFX_VERSION_PATCH);
    }
    EXPECT_EQ(release, FBDEMO_VERSION);
    struct Case {
        int major, minor, patch, encoded;
    };
    for (const Case& c : {Case{1, 0, 0, 10000}, Case{1, 1, 0, 10100}, Case{1, 2, 3, 10203},
                          Case{2, 0, 99, 20099}}) {
        EXPECT_EQ(FBGFX_VERSION_ENCODE(c.major, c.minor, c.patch), c.encoded);
    }
    EXPECT_LT(FBGFX_VERSION_ENCODE(1, 9, 99), FBGFX_VERSION_ENCODE(1, 10, 0));
    EXPECT_LT(FBGFX_VERSION_ENCODE(1, 99, 99), FBGFX_VERSION_ENCODE(2, 0, 0));
}
