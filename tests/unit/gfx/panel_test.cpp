// The presenter: the rounding rule for every colour against a reference of its own, the
// layouts it takes and refuses, and what it writes to the device, frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fake_meminfo.h"
#include "frames.h"
#include "gfx_cpu.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "gfx_panel.h"
#include "nearest_channel.h"
#include "test_bitmaps.h"

namespace {

using fbtest::nearest_channel;

// A panel pixel as the documented rule makes it from the layout itself (never from the
// presenter's own format): each channel the nearest value of its length at its offset, every
// other bit 0, the pixel's bytes little-endian.
void reference_pixel(const gfx_panel_layout& l, uint32_t word, uint8_t* out) {
    const uint32_t channel[4] = {(word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF, word >> 24};
    const gfx_panel_bits bits[4] = {l.red, l.green, l.blue, l.transp};
    uint64_t v = 0;
    for (int c = 0; c < 4; c++) {
        if (bits[c].length != 0) {
            v |= uint64_t{nearest_channel(channel[c], bits[c].length)} << bits[c].offset;
        }
    }
    for (uint32_t b = 0; b < l.bits_per_pixel / 8; b++) {
        out[b] = static_cast<uint8_t>(v >> (8 * b));
    }
}

gfx_panel_layout layout(uint32_t bpp, gfx_panel_bits r, gfx_panel_bits g, gfx_panel_bits b,
                        gfx_panel_bits t = {}) {
    gfx_panel_layout l;
    l.xres = 64;
    l.yres = 48;
    l.bits_per_pixel = bpp;
    l.line_length = 64 * bpp / 8;
    l.red = r;
    l.green = g;
    l.blue = b;
    l.transp = t;
    return l;
}

struct Named {
    const char* name;
    gfx_panel_layout layout;
    gfx_panel_kind kind;
};

// The layouts with vector kernels, and some that take the plain one.
const Named LAYOUTS[] = {
    {"RGB565", layout(16, {11, 5}, {5, 6}, {0, 5}), gfx_panel_kind::rgb565},
    {"BGR565", layout(16, {0, 5}, {5, 6}, {11, 5}), gfx_panel_kind::bgr565},
    {"RGB888", layout(24, {16, 8}, {8, 8}, {0, 8}), gfx_panel_kind::rgb888},
    {"BGR888", layout(24, {0, 8}, {8, 8}, {16, 8}), gfx_panel_kind::bgr888},
    {"XBGR8888", layout(32, {0, 8}, {8, 8}, {16, 8}), gfx_panel_kind::bytes8888},
    {"ABGR8888", layout(32, {0, 8}, {8, 8}, {16, 8}, {24, 8}), gfx_panel_kind::bytes8888},
    {"BGRX8888", layout(32, {8, 8}, {16, 8}, {24, 8}), gfx_panel_kind::bytes8888},
    // The frames' own layout (written as it is when the frame fills the panel), and the same
    // without a transparency channel, whose top byte is 0.
    {"ARGB8888, the frames' own", layout(32, {16, 8}, {8, 8}, {0, 8}, {24, 8}),
     gfx_panel_kind::bytes8888},
    {"XRGB8888", layout(32, {16, 8}, {8, 8}, {0, 8}), gfx_panel_kind::bytes8888},
    {"ARGB1555", layout(16, {10, 5}, {5, 5}, {0, 5}, {15, 1}), gfx_panel_kind::other},
    // A 565 green, or a 24-bit one, with another red or blue: no vector kernel's layout.
    {"RGB564", layout(16, {11, 5}, {5, 6}, {0, 4}), gfx_panel_kind::other},
    {"RGB887 in 24", layout(24, {16, 8}, {8, 8}, {0, 7}), gfx_panel_kind::other},
    {"RGB444 in 16", layout(16, {8, 4}, {4, 4}, {0, 4}), gfx_panel_kind::other},
    {"RGB666 in 24", layout(24, {12, 6}, {6, 6}, {0, 6}), gfx_panel_kind::other},
    {"XRGB2101010-like 30 of 32", layout(32, {22, 8}, {12, 8}, {2, 8}), gfx_panel_kind::other},
};

// The layout of that name in the list above.
gfx_panel_layout named(const std::string& name) {
    for (const Named& n : LAYOUTS) {
        if (n.name == name) {
            return n.layout;
        }
    }
    ADD_FAILURE() << "no layout named " << name;
    return {};
}

}  // namespace

// The rule, and every kernel set's conversion, for every one of the 2^24 colours (under
// alpha bytes that run through all 256 values) in every layout above.
TEST(Panel, EveryColourIsRoundedToTheNearestValueInEveryLayoutBySetEveryKernel) {
    constexpr int32_t ROW = 4096;
    std::vector<int32_t> words(ROW);
    std::vector<uint8_t> want(ROW * 4), got(ROW * 4);
    for (const Named& n : LAYOUTS) {
        SCOPED_TRACE(n.name);
        ASSERT_EQ(gfx_panel_refusal(n.layout), "");
        const gfx_panel_format f = gfx_panel_format_of(n.layout);
        ASSERT_EQ(f.kind, n.kind);
        const size_t bytes = static_cast<size_t>(ROW) * f.bytes;
        for (uint32_t first = 0; first < (1u << 24); first += ROW) {
            for (int32_t i = 0; i < ROW; i++) {
                const uint32_t color = first + static_cast<uint32_t>(i);
                words[i] = static_cast<int32_t>(color | ((color * 7 + (color >> 12)) << 24));
                reference_pixel(n.layout, static_cast<uint32_t>(words[i]), &want[i * f.bytes]);
            }
            for (const gfx_kernels* k : gfx_kernel_table().sets()) {
                k->panel_row(&f, words.data(), ROW, got.data());
                ASSERT_EQ(std::memcmp(got.data(), want.data(), bytes), 0)
                    << gfx_isa_name(k->isa) << ", colours from " << first;
            }
        }
    }
    // The rule's ends, and every value of every length its nearest.
    for (uint32_t length = 1; length <= 8; length++) {
        EXPECT_EQ(gfx_panel_channel(0, length), 0u);
        EXPECT_EQ(gfx_panel_channel(255, length), (1u << length) - 1);
        for (uint32_t v = 0; v < 256; v++) {
            ASSERT_EQ(gfx_panel_channel(v, length), nearest_channel(v, length));
        }
    }
}

// Layouts as FBDEMO_PANEL gives them, and text that is none.
TEST(Panel, LayoutsReadFromText) {
    gfx_panel_layout l;
    std::string why;
    ASSERT_TRUE(gfx_panel_layout_from_text(
        " id=cirrusdrmfb xres=1024 yres=768\tbits_per_pixel=16 line_length=2048 red=11/5 "
        "green=5/6 blue=0/5 transp=0/0 smem_len=1572864 xres_virtual=1024 ",
        &l, &why))
        << why;
    EXPECT_EQ(l.xres, 1024u);
    EXPECT_EQ(l.yres, 768u);
    EXPECT_EQ(l.bits_per_pixel, 16u);
    EXPECT_EQ(l.line_length, 2048u);
    EXPECT_EQ(l.red.offset, 11u);
    EXPECT_EQ(l.green.length, 6u);
    EXPECT_EQ(l.smem_len, 1572864u);
    EXPECT_EQ(gfx_panel_describe(l),
              "16 bits per pixel, red at bit 11 (5 bits), green at bit 5 (6 bits), blue at bit 0 "
              "(5 bits), lines of 2048 bytes");
    const struct {
        const char* text;
        const char* why;
    } bad[] = {
        {"", "xres is not given"},
        {"xres=1 yres=1 bits_per_pixel=16 red=11/5 green=5/6 blue=0/5", "line_length is not given"},
        {"xres=1 yres=1 bits_per_pixel=16 line_length=2 green=5/6 blue=0/5", "red is not given"},
        {"xres=0x400", "xres is not a number of 32 bits"},
        {"xres=4294967296", "xres is not a number of 32 bits"},
        {"red=11", "red is not OFFSET/LENGTH"},
        {"depth=16", "depth is not a field of a mode"},
        {"xres", "xres is not name=value"},
        {"smem_len=-1", "smem_len is not a number of 32 bits"},
        {"xres=", "xres is not a number of 32 bits"},
        {"xres=00000000001", "xres is not a number of 32 bits"},
        {"red=x/5", "red is not OFFSET/LENGTH"},
        {"red=11/", "red is not OFFSET/LENGTH"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(gfx_panel_layout_from_text(b.text, &l, &why)) << b.text;
        EXPECT_EQ(why, b.why) << b.text;
    }
    EXPECT_FALSE(gfx_panel_layout_from_text(nullptr, &l, &why));
    EXPECT_EQ(why, "xres is not given");
    // A one-bit channel is told in the singular.
    EXPECT_EQ(gfx_panel_describe(named("ARGB1555")),
              "16 bits per pixel, red at bit 10 (5 bits), green at bit 5 (5 bits), blue at bit 0 "
              "(5 bits), transparency at bit 15 (1 bit), lines of 128 bytes");
}

// A file that is no frame buffer has no mode to read.
TEST(Panel, ALayoutIsReadOnlyFromAFrameBuffer) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    gfx_panel_layout l;
    std::string why;
    EXPECT_FALSE(gfx_panel_layout_from_device(fileno(file), &l, &why));
    EXPECT_EQ(why, "its mode cannot be read: Inappropriate ioctl for device");
    std::fclose(file);
}

// What the presenter refuses, each with its one reason; frames larger than the visible area.
TEST(Panel, RefusesLayoutsItCannotShow) {
    const gfx_panel_layout good = LAYOUTS[0].layout;
    const struct {
        const char* says;
        void (*change)(gfx_panel_layout&);
    } cases[] = {
        {"the depth is 8 bits per pixel", [](gfx_panel_layout& l) { l.bits_per_pixel = 8; }},
        {"the depth is 12 bits per pixel", [](gfx_panel_layout& l) { l.bits_per_pixel = 12; }},
        {"the depth is 15 bits per pixel", [](gfx_panel_layout& l) { l.bits_per_pixel = 15; }},
        {"not packed", [](gfx_panel_layout& l) { l.type = 1; }},
        {"not a true-colour display (visual 3)", [](gfx_panel_layout& l) { l.visual = 3; }},
        {"the red channel has 0 bits", [](gfx_panel_layout& l) { l.red.length = 0; }},
        {"the blue channel has 9 bits", [](gfx_panel_layout& l) { l.blue.length = 9; }},
        {"the transparency channel has 9 bits",
         [](gfx_panel_layout& l) {
             l.transp = {0, 9};
         }},
        {"the red channel, 5 bits at bit 12, lies beyond a pixel of 16 bits",
         [](gfx_panel_layout& l) { l.red.offset = 12; }},
        {"the red channel, 5 bits at bit 4294967295",
         [](gfx_panel_layout& l) { l.red.offset = UINT32_MAX; }},
        {"the green channel overlaps another channel",
         [](gfx_panel_layout& l) { l.green.offset = 10; }},
        {"the transparency channel overlaps",
         [](gfx_panel_layout& l) {
             l.transp = {15, 1};
         }},
        {"shorter than a row of 64 pixels (128 bytes)",
         [](gfx_panel_layout& l) { l.line_length = 127; }},
        {"the visible lines take 6144 bytes, more than the device's memory of 6143",
         [](gfx_panel_layout& l) { l.smem_len = 6143; }},
        // Regression: a layout given as text, with no memory to check against, once had its
        // image sized in 32 bits on armhf, where 2^31 x 48 bytes wrapped to an empty buffer.
        {"the visible lines take 103079215104 bytes, more than one buffer of 2147483647 bytes",
         [](gfx_panel_layout& l) { l.line_length = 1u << 31; }},
        {"panned to (0, 48)", [](gfx_panel_layout& l) { l.yoffset = 48; }},
        {"the resolution 0 x 48", [](gfx_panel_layout& l) { l.xres = 0; }},
        {"the resolution 64 x 40000", [](gfx_panel_layout& l) { l.yres = 40000; }},
        {"the resolution 64 x 0", [](gfx_panel_layout& l) { l.yres = 0; }},
        // One past the largest side the program draws, across and down.
        {"the resolution 32768 x 48",
         [](gfx_panel_layout& l) {
             l.xres = 32768;
             l.line_length = 65536;
         }},
        {"the resolution 64 x 32768", [](gfx_panel_layout& l) { l.yres = 32768; }},
    };
    for (const auto& c : cases) {
        gfx_panel_layout l = good;
        c.change(l);
        EXPECT_NE(gfx_panel_refusal(l).find(c.says), std::string::npos)
            << c.says << ": " << gfx_panel_refusal(l);
        // Refused layouts begin nothing and write nothing.
        fbtest::FrameStream device(16);
        std::string why;
        EXPECT_FALSE(gfx_panel_begin(device.file(), l, 8, 8, &why));
        EXPECT_EQ(why, gfx_panel_refusal(l));
        fbtest::BitmapPtr frame = fbtest::make_bitmap(8, 8);
        gfx_update_frame(device.file(), frame.get());
        EXPECT_EQ(device.bytes(), 8u * 8 * 4) << "the frame's own words, unconverted";
    }
    // A direct-colour display is shown as a true-colour one.
    gfx_panel_layout direct = good;
    direct.visual = 4;
    EXPECT_EQ(gfx_panel_refusal(direct), "");
    // The largest sides themselves are taken.
    gfx_panel_layout largest = good;
    largest.xres = 32767;
    largest.line_length = 65534;
    EXPECT_EQ(gfx_panel_refusal(largest), "");
    largest = good;
    largest.yres = 32767;
    EXPECT_EQ(gfx_panel_refusal(largest), "");
    gfx_panel_layout l = good;
    l.smem_len = 6144;
    EXPECT_EQ(gfx_panel_refusal(l), "");
    EXPECT_EQ(gfx_panel_frame_refusal(l, 64, 48), "");
    EXPECT_EQ(gfx_panel_frame_refusal(l, 65, 48),
              "frames of 65 x 48 do not fit the panel's 64 x 48");
    EXPECT_NE(gfx_panel_frame_refusal(l, 64, 49), "");
    EXPECT_NE(gfx_panel_frame_refusal(l, 0, 48), "");
    EXPECT_NE(gfx_panel_frame_refusal(l, 64, 0), "");
    EXPECT_EQ(gfx_panel_frame_refusal(l, 1, 1), "");
    fbtest::FrameStream device(16);
    std::string why;
    EXPECT_FALSE(gfx_panel_begin(device.file(), l, 64, 49, &why));
    EXPECT_EQ(device.bytes(), 0u);
}

namespace {

// A frame's words for frame number n: over any 256 pixels in a row each channel takes every
// value, in a different order for each channel and each frame.
void fill_frame(bitmap* frame, int n) {
    for (int32_t y = 0; y < frame->height; y++) {
        for (int32_t x = 0; x < frame->width; x++) {
            const auto i = static_cast<uint32_t>(y * frame->width + x);
            const uint32_t r = (i + 3u * n) & 0xFF, g = (i * 7 + 5u * n + 1) & 0xFF;
            const uint32_t b = (i * 13 + static_cast<uint32_t>(n)) & 0xFF;
            const uint32_t a = (i * 29 + 7u * n) & 0xFF;
            frame->pBitmap[y * frame->buffer_width + x] =
                static_cast<int32_t>(a << 24 | r << 16 | g << 8 | b);
        }
    }
}

// The panel's first `lines` lines as they must be after the frame: its pixels in the top-left
// corner, each converted by the rule; `beyond` in every other byte (black on the panel).
std::vector<uint8_t> expected_image(const gfx_panel_layout& l, const bitmap* frame, size_t lines,
                                    uint8_t beyond = 0) {
    const uint32_t bytes = l.bits_per_pixel / 8;
    std::vector<uint8_t> image(static_cast<size_t>(l.line_length) * lines, beyond);
    for (int32_t y = 0; y < frame->height && static_cast<size_t>(y) < lines; y++) {
        for (int32_t x = 0; x < frame->width; x++) {
            reference_pixel(l, static_cast<uint32_t>(frame->pBitmap[y * frame->buffer_width + x]),
                            &image[static_cast<size_t>(y) * l.line_length + x * bytes]);
        }
    }
    return image;
}

// The first byte where two images differ, for a message that says where.
std::string first_difference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want,
                             uint32_t line_length) {
    if (got.size() != want.size()) {
        return std::to_string(got.size()) + " bytes, " + std::to_string(want.size()) + " wanted";
    }
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] != want[i]) {
            return "line " + std::to_string(i / line_length) + ", byte " +
                   std::to_string(i % line_length) + ": " + std::to_string(got[i]) + ", " +
                   std::to_string(want[i]) + " wanted";
        }
    }
    return "";
}

// Where a frame lies on the panel: its size, and the padding of each panel line beyond a row.
struct Placement {
    const char* name;
    int32_t width, height;
    uint32_t padding;
};
const Placement PLACEMENTS[] = {
    {"the panel's size", 64, 48, 0},
    {"narrower and shorter", 45, 30, 0},
    {"the panel's size, on padded lines", 64, 48, 13},
    {"narrower and shorter, on padded lines", 45, 30, 20},
    {"as wide, shorter", 64, 47, 0},
    {"one narrower, as tall, on padded lines", 63, 48, 6},
};

}  // namespace

// Every layout in every placement, presented as a user's show presents it: the first frame
// writes every visible line (black beside and below the frame and in the padding), each later
// one only the frame's lines, each with one positioning and one write, every byte as the rule
// makes it from the layout. The chosen kernels run here (and the plain ones without vectors).
TEST(Panel, PresentsEveryLayoutInTheTopLeftCornerPixelByPixel) {
    for (const Named& n : LAYOUTS) {
        for (const Placement& p : PLACEMENTS) {
            SCOPED_TRACE(std::string(n.name) + ", " + p.name);
            gfx_panel_layout l = n.layout;
            l.line_length += p.padding;
            l.smem_len = uint64_t{l.line_length} * l.yres;
            fbtest::FrameStream device(16);
            std::string why;
            ASSERT_TRUE(gfx_panel_begin(device.file(), l, p.width, p.height, &why)) << why;
            fbtest::BitmapPtr frame = fbtest::make_bitmap(p.width, p.height);
            for (int f = 0; f < 3; f++) {
                fill_frame(frame.get(), f);
                gfx_update_frame(device.file(), frame.get());
                EXPECT_EQ(device.rewinds(), static_cast<size_t>(f + 1));
                const size_t lines = f == 0 ? l.yres : static_cast<size_t>(p.height);
                EXPECT_EQ(first_difference(device.last_write(),
                                           expected_image(l, frame.get(), lines), l.line_length),
                          "")
                    << "frame " << f;
            }
            EXPECT_EQ(device.bytes(), l.line_length * (l.yres + 2u * p.height));
            gfx_panel_end();
            // Ended, the frames go out as their own words again.
            const size_t before = device.bytes();
            gfx_update_frame(device.file(), frame.get());
            EXPECT_EQ(device.bytes() - before, static_cast<size_t>(p.width) * p.height * 4);
        }
    }
}

// The conversion of a whole frame by every kernel set, frames in buffers of their own width
// and in wider ones, into lines of every placement: the frame's bytes by the rule, and the
// bytes beyond each row (and below the frame) left as they were.
TEST(Panel, EveryKernelSetConvertsWholeFramesAtThePanelsStride) {
    for (const Named& n : LAYOUTS) {
        const gfx_panel_format f = gfx_panel_format_of(n.layout);
        for (const Placement& p : PLACEMENTS) {
            for (const int32_t stride : {p.width, p.width + 7}) {
                SCOPED_TRACE(std::string(n.name) + ", " + p.name + ", buffer " +
                             std::to_string(stride) + " wide");
                gfx_panel_layout l = n.layout;
                l.line_length += p.padding;
                fbtest::Canvas frame(stride, p.height, 0, 0, p.width, p.height);
                fill_frame(&frame.view, 1);
                const std::vector<uint8_t> want = expected_image(l, &frame.view, l.yres, 0xA5);
                for (const gfx_kernels* k : gfx_kernel_table().sets()) {
                    std::vector<uint8_t> got(want.size(), 0xA5);
                    gfx_panel_convert(k, f, &frame.view, got.data(), l.line_length);
                    EXPECT_EQ(first_difference(got, want, l.line_length), "")
                        << gfx_isa_name(k->isa);
                }
            }
        }
    }
}

// The frames' own layout on a panel of their size is written as the words are, with no image
// of the panel; a frame shorter than it, or a layout that is not quite the frames' own, takes
// an image charged to the memory bound, and is refused when the bound has no room for it.
TEST(Panel, TakesAnImageOfThePanelOnlyWhereTheFramesCannotGoAsTheyAre) {
    const gfx_panel_layout own = named("ARGB8888, the frames' own");  // 64 x 48 x 4 bytes
    gfx_panel_layout padded = own;
    padded.line_length += 4;
    const struct {
        const char* what;
        gfx_panel_layout layout;
        int32_t width, height;
        size_t image;  // the bytes of the image taken, 0 for none
    } rows[] = {
        {"the frames' own, the panel's size", own, 64, 48, 0},
        {"the frames' own, a shorter frame", own, 64, 47, 256 * 48},
        {"the frames' own on padded lines", padded, 64, 48, 260 * 48},
        {"RGB565, the panel's size", LAYOUTS[0].layout, 64, 48, 64 * 48 * 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto memory = fbtest::FakeMeminfo::available_kib(100);
        fbtest::FrameStream device(16);
        std::string why;
        ASSERT_TRUE(gfx_panel_begin(device.file(), r.layout, r.width, r.height, &why)) << why;
        EXPECT_EQ(gfx_memory_available(), uint64_t{102400} - r.image);
        gfx_panel_end();
        EXPECT_EQ(gfx_memory_available(), uint64_t{102400});
        // A group with room for the image and not a byte more, then one byte less: refused
        // with the image's size, nothing written, nothing held.
        for (const uint64_t room : {uint64_t{r.image}, uint64_t{r.image} - 1}) {
            if (r.image == 0 && room != 0) {
                continue;
            }
            fbtest::FakeMeminfo group(
                fbtest::FakeMeminfo::meminfo_kib(1000), "0::/a\n",
                {{"a/memory.max", std::to_string(room) + "\n"}, {"a/memory.current", "0\n"}});
            const bool fits = room == r.image;
            EXPECT_EQ(gfx_panel_begin(device.file(), r.layout, r.width, r.height, &why), fits)
                << room;
            if (!fits) {
                EXPECT_EQ(why, "there is no memory for an image of the panel (" +
                                   std::to_string(r.image) + " bytes)");
                EXPECT_EQ(gfx_memory_available(), room);
            }
            gfx_panel_end();
        }
        EXPECT_EQ(device.bytes(), 0u);
    }
}

// Fixed faults of the presenter, each held by a case.
TEST(Regressions, PresenterWritesOnlyTheChannelsAndChargesItsImage) {
    // A 32-bit layout whose transparency is narrower than a byte once took the path that
    // writes the frames' words as they are: the top four bits, in no channel, were not 0.
    gfx_panel_layout l = LAYOUTS[0].layout;
    l.bits_per_pixel = 32;
    l.line_length = 64 * 4;
    l.red = {16, 8}, l.green = {8, 8}, l.blue = {0, 8}, l.transp = {24, 4};
    fbtest::FrameStream device(16);
    std::string why;
    ASSERT_TRUE(gfx_panel_begin(device.file(), l, 64, 48, &why)) << why;
    fbtest::BitmapPtr frame = fbtest::filled_bitmap(64, 48, static_cast<int32_t>(0xFF123456u));
    gfx_update_frame(device.file(), frame.get());
    const std::vector<uint8_t>& got = device.last_write();
    ASSERT_EQ(got.size(), 64u * 48 * 4);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4),
              (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x0F}));
    gfx_panel_end();

    // The presenter's image of the panel was once taken from the heap unseen by the memory
    // bound: it is charged against it while the presenter runs.
    auto memory = fbtest::FakeMeminfo::available_kib(100);
    const gfx_panel_layout rgb565 = LAYOUTS[0].layout;  // 64 x 48 x 2 bytes
    ASSERT_TRUE(gfx_panel_begin(device.file(), rgb565, 64, 48, &why)) << why;
    EXPECT_EQ(gfx_memory_available(), uint64_t{102400 - 64 * 48 * 2});
    gfx_panel_end();
    EXPECT_EQ(gfx_memory_available(), uint64_t{102400});
}

// The presenter converts only what is written to the stream it was begun for, and only
// frames of the size it was begun for (which it never writes beyond the device's memory).
TEST(Panel, OnlyItsOwnStreamAndFrameSize) {
    const gfx_panel_layout l = LAYOUTS[0].layout;
    fbtest::FrameStream device(16), other(16);
    std::string why;
    ASSERT_TRUE(gfx_panel_begin(device.file(), l, 64, 48, &why)) << why;
    fbtest::BitmapPtr frame = fbtest::make_bitmap(64, 48);
    gfx_update_frame(other.file(), frame.get());
    EXPECT_EQ(other.bytes(), 64u * 48 * 4);
    fbtest::BitmapPtr bigger = fbtest::make_bitmap(64, 96);
    gfx_update_frame(device.file(), bigger.get());
    EXPECT_EQ(device.bytes(), 0u);
    gfx_update_frame(device.file(), frame.get());
    EXPECT_EQ(device.bytes(), 64u * 48 * 2);
    gfx_panel_end();
}
