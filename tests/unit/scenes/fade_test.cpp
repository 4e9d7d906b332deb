// The picture fade: how many frames, at which alphas, what each frame shows and how it
// reaches the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "demo.h"
#include "gfx_lib.h"
#include "test_bitmaps.h"

namespace {

// A stream that records every positioning and every write made on it, as the device
// would see them. Unbuffered, like the program's frame-buffer stream, so that one fwrite
// arrives as one write.
struct device_log {
    struct event {
        bool seek;
        int64_t offset;     // seek: the offset asked for
        std::string bytes;  // write: what was written
    };
    std::vector<event> events;
    int64_t position = 0;

    static ssize_t on_write(void* cookie, const char* buf, size_t size) {
        auto* log = static_cast<device_log*>(cookie);
        log->events.push_back({false, 0, std::string(buf, size)});
        log->position += static_cast<int64_t>(size);
        return static_cast<ssize_t>(size);
    }
    static int on_seek(void* cookie, off64_t* offset, int whence) {
        auto* log = static_cast<device_log*>(cookie);
        if (whence == SEEK_SET) {
            log->position = *offset;
        } else if (whence == SEEK_CUR) {
            log->position += *offset;
        } else {
            return -1;
        }
        log->events.push_back({true, log->position, {}});
        *offset = log->position;
        return 0;
    }

    FILE* open() {
        cookie_io_functions_t io{};
        io.write = on_write;
        io.seek = on_seek;
        FILE* f = fopencookie(this, "wb", io);
        setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }

    // The frames written, each of which must come right after a positioning at offset 0.
    std::vector<std::string> frames() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < events.size(); i++) {
            if (!events[i].seek) {
                EXPECT_TRUE(i > 0 && events[i - 1].seek && events[i - 1].offset == 0)
                    << "write " << out.size() << " not preceded by a seek to 0";
                out.push_back(events[i].bytes);
            }
        }
        return out;
    }
};

// Runs one fade onto a recording device.
device_log fade(bitmap* frame, bitmap* pic, int32_t fade_dir) {
    device_log log;
    FILE* dev = log.open();
    Fade_Picture(dev, frame, pic, fade_dir);
    std::fclose(dev);
    return log;
}

uint32_t at(const bitmap* b, int x, int y) {
    return static_cast<uint32_t>(b->pBitmap[y * b->buffer_width + x]);
}

// What the frame must show at a given alpha: each picture channel c becomes c at 255, 0 at
// 0, (alpha * c) >> 8 between; the picture is stretched by nearest pixel over the frame.
std::string expected_frame(const bitmap* pic, int32_t fw, int32_t fh, int32_t alpha) {
    auto faded = [&](uint32_t c) -> uint32_t {
        if (alpha == 255)
            return c;
        if (alpha == 0)
            return 0;
        return (static_cast<uint32_t>(alpha) * c) >> 8;
    };
    const int64_t dx = pic->width * 1024 / fw;
    const int64_t dy = pic->height * 1024 / fh;
    std::string out(static_cast<size_t>(fw) * fh * 4, '\0');
    for (int y = 0; y < fh; y++) {
        for (int x = 0; x < fw; x++) {
            const uint32_t p =
                at(pic, static_cast<int>(x * dx / 1024), static_cast<int>(y * dy / 1024));
            const uint32_t word = 0xFF000000u | faded((p >> 16) & 0xFF) << 16 |
                                  faded((p >> 8) & 0xFF) << 8 | faded(p & 0xFF);
            std::memcpy(&out[(static_cast<size_t>(y) * fw + x) * 4], &word, 4);
        }
    }
    return out;
}

// A picture whose pixels all differ, with colour bytes across the whole range.
bitmap* test_picture(int32_t w, int32_t h) {
    bitmap* pic = gfx_create_buffer(w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            const uint32_t c = ((x * 37 + y * 11) & 0xFF) << 16 | ((x * 5 + y * 73) & 0xFF) << 8 |
                               ((255 - x - y * 3) & 0xFF);
            pic->pBitmap[y * w + x] = static_cast<int32_t>(c | 0x5A000000u);
        }
    }
    return pic;
}

void expect_colors_unchanged(const bitmap* pic, const bitmap* before, uint32_t alpha_byte) {
    for (int i = 0; i < pic->width * pic->height; i++) {
        ASSERT_EQ(static_cast<uint32_t>(pic->pBitmap[i]),
                  (static_cast<uint32_t>(before->pBitmap[i]) & 0x00FFFFFFu) | alpha_byte << 24)
            << "picture pixel " << i;
    }
}

TEST(FadePicture, WritesOneFramePerAlphaStepEndingExactlyAtTheBound) {
    struct row {
        int32_t fade_dir;
        std::vector<int32_t> alphas;
    };
    const std::vector<row> rows = {
        {20, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 255}},
        {-40, {255, 215, 175, 135, 95, 55, 15, 0}},
        {255, {0, 255}},
        {-255, {255, 0}},
        {300, {0, 255}},
        {-1000, {255, 0}},
        {85, {0, 85, 170, 255}},
        {-85, {255, 170, 85, 0}},
        {128, {0, 128, 255}},
        {-1, {}},  // filled below: every alpha from 255 down to 0
        // Regressions: steps whose sum or negation overflowed a 32-bit value.
        {INT32_MAX, {0, 255}},
        {INT32_MIN, {255, 0}},
    };
    for (row c : rows) {
        if (c.fade_dir == -1) {
            for (int a = 255; a >= 0; a--)
                c.alphas.push_back(a);
        }
        fbtest::BitmapPtr pic(test_picture(7, 5));
        fbtest::BitmapPtr before(test_picture(7, 5));
        fbtest::BitmapPtr frame(gfx_create_buffer(11, 9));
        gfx_clear_buffer(frame.get(), 0x12345678);
        const device_log log = fade(frame.get(), pic.get(), c.fade_dir);

        const std::vector<std::string> frames = log.frames();
        ASSERT_EQ(frames.size(), c.alphas.size()) << "fade_dir " << c.fade_dir;
        for (size_t i = 0; i < frames.size(); i++) {
            ASSERT_EQ(frames[i].size(), 11u * 9u * 4u);
            EXPECT_EQ(frames[i], expected_frame(before.get(), 11, 9, c.alphas[i]))
                << "fade_dir " << c.fade_dir << ", frame " << i << " (alpha " << c.alphas[i] << ")";
        }
        // The frame bitmap holds the last frame; the picture keeps the last alpha.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.get()->pBitmap), 11 * 9 * 4),
                  frames.back());
        expect_colors_unchanged(pic.get(), before.get(), static_cast<uint32_t>(c.alphas.back()));
    }
}

TEST(FadePicture, HalfAlphaHalvesEachChannelTruncating) {
    fbtest::BitmapPtr pic(gfx_create_buffer(1, 1));
    pic.get()->pBitmap[0] = static_cast<int32_t>(0xFFFF8040u);
    fbtest::BitmapPtr frame(gfx_create_buffer(2, 2));
    const device_log log = fade(frame.get(), pic.get(), 128);  // alphas 0, 128, 255
    const std::vector<std::string> frames = log.frames();
    ASSERT_EQ(frames.size(), 3u);
    uint32_t word = 0;
    std::memcpy(&word, frames[1].data(), 4);
    EXPECT_EQ(word, 0xFF7F4020u);  // 255, 128, 64 -> 127, 64, 32, opaque
    std::memcpy(&word, frames[0].data(), 4);
    EXPECT_EQ(word, 0xFF000000u);
    std::memcpy(&word, frames[2].data(), 4);
    EXPECT_EQ(word, 0xFFFF8040u);
}

TEST(FadePicture, StretchesAPictureOverTheWholeDisplay) {
    fbtest::BitmapPtr pic(test_picture(800, 600));
    fbtest::BitmapPtr before(test_picture(800, 600));
    fbtest::BitmapPtr frame(gfx_create_buffer(1680, 1050));
    gfx_clear_buffer(frame.get(), 0x00ABCDEF);
    const device_log log = fade(frame.get(), pic.get(), 255);
    const std::vector<std::string> frames = log.frames();
    ASSERT_EQ(frames.size(), 2u);
    for (const std::string& f : frames) {
        EXPECT_EQ(f.size(), 7056000u);
    }
    EXPECT_TRUE(frames.back() == expected_frame(before.get(), 1680, 1050, 255));
    // Every pixel was overwritten by an opaque one: nothing of the old content shows.
    for (int i = 0; i < 1680 * 1050; i++) {
        ASSERT_EQ(static_cast<uint32_t>(frame.get()->pBitmap[i]) >> 24, 0xFFu) << "pixel " << i;
    }
    // The steps are truncated (800 * 1024 / 1680 = 487, 600 * 1024 / 1050 = 585), so the last
    // column samples picture column 798 and the last row picture row 599.
    EXPECT_EQ(at(frame.get(), 1679, 1049),
              0xFF000000u | (at(before.get(), 798, 599) & 0x00FFFFFFu));
}

TEST(FadePicture, ZeroStepOrNoScratchBitmapDrawsNothing) {
    fbtest::BitmapPtr pic(test_picture(3, 3));
    fbtest::BitmapPtr before(test_picture(3, 3));
    fbtest::BitmapPtr frame(gfx_create_buffer(4, 4));
    gfx_clear_buffer(frame.get(), 0x01020304);
    // A zero step never reaches a bound, and a picture of no pixels has no scratch bitmap.
    bitmap empty{nullptr, 0, 0, 0, 0, 0, 1};
    for (bitmap* src : {pic.get(), &empty}) {
        const device_log log = fade(frame.get(), src, src == pic.get() ? 0 : 20);
        EXPECT_TRUE(log.events.empty());
        for (int i = 0; i < 16; i++) {
            ASSERT_EQ(frame.get()->pBitmap[i], 0x01020304);
        }
    }
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(pic.get()->pBitmap[i], before.get()->pBitmap[i]);
    }
}

}  // namespace
