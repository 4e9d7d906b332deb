// The KMS output on a fake card: which connector, mode, CRTC and layout it takes, what each
// frame puts in which buffer, the flips and their fall-back, and what the CRTC shows after the
// end, a failure or a signal.
#include "kms.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "fake_card.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "gfx_panel.h"

namespace {

using fbtest::fake_card;
using fbtest::fake_mode;

struct ConnectorCase {
    const char* what;
    std::vector<kms_connector_info> connectors;
    const char* name;
    int index;           // -1: refused
    bool no_display;     // when refused: for want of a display
    const char* reason;  // when refused: a part of the reason
};

TEST(KmsChoice, Connector) {
    const ConnectorCase cases[] = {
        {"the first connected",
         {{"HDMI-A-1", false, 0}, {"HDMI-A-2", true, 3}},
         nullptr,
         1,
         false,
         ""},
        {"the one named", {{"HDMI-A-1", true, 2}, {"DSI-1", true, 1}}, "DSI-1", 1, false, ""},
        {"an empty name: the first", {{"HDMI-A-1", true, 2}}, "", 0, false, ""},
        {"none connected", {{"HDMI-A-1", false, 0}}, nullptr, -1, true, "no connector"},
        {"no connectors at all", {}, nullptr, -1, true, "no connector"},
        {"the one named is not connected",
         {{"HDMI-A-1", false, 0}},
         "HDMI-A-1",
         -1,
         true,
         "HDMI-A-1 has no display connected"},
        {"an unknown name",
         {{"HDMI-A-1", true, 1}},
         "VGA-1",
         -1,
         false,
         "no connector VGA-1 (it has HDMI-A-1)"},
        {"connected without modes",
         {{"Virtual-1", true, 0}},
         nullptr,
         -1,
         false,
         "offers no modes"},
    };
    for (const ConnectorCase& c : cases) {
        std::string why;
        bool no_display = false;
        EXPECT_EQ(kms_pick_connector(c.connectors, c.name, &why, &no_display), c.index) << c.what;
        if (c.index < 0) {
            EXPECT_EQ(no_display, c.no_display) << c.what;
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
        }
    }
}

TEST(KmsChoice, Mode) {
    const drmModeModeInfo listed[] = {fake_mode(800, 600), fake_mode(1024, 768, true),
                                      fake_mode(640, 480), fake_mode(1024, 768)};
    struct Case {
        int32_t w, h;
        int count;
        int index;
        const char* reason;
    };
    const Case cases[] = {
        {1024, 768, 4, 1, ""},  // the preferred mode is the frames' size
        {640, 480, 4, 2, ""},   // another mode of exactly their size
        {320, 200, 4, 1, ""},   // smaller frames: the preferred mode, frames in its corner
        {1280, 720, 4, -1, "do not fit its mode 1024x768; start the show with -D 1024 768"},
        {800, 600, 1, 0, ""},  // no mode marked preferred: the first
        {1024, 700, 1, -1, "do not fit its mode 800x600"},
        {64, 48, 0, -1, "no modes"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(kms_pick_mode(listed, c.count, c.w, c.h, &why), c.index) << c.w << "x" << c.h;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(KmsChoice, Layout) {
    struct Case {
        std::vector<uint32_t> offered;
        uint32_t chosen;  // 0: refused
    };
    const Case cases[] = {
        {{DRM_FORMAT_RGB565, DRM_FORMAT_XRGB8888}, DRM_FORMAT_XRGB8888},
        {{DRM_FORMAT_ARGB8888, DRM_FORMAT_XBGR8888}, DRM_FORMAT_XBGR8888},
        {{DRM_FORMAT_RGB565, DRM_FORMAT_BGR888}, DRM_FORMAT_BGR888},
        {{DRM_FORMAT_BGR565, DRM_FORMAT_RGB565}, DRM_FORMAT_RGB565},
        {{DRM_FORMAT_BGR565}, DRM_FORMAT_BGR565},
        {{DRM_FORMAT_C8, DRM_FORMAT_NV12}, 0},
        {{}, 0},
    };
    for (const Case& c : cases) {
        uint32_t format = 0;
        std::string why;
        EXPECT_EQ(kms_pick_format(c.offered.data(), static_cast<uint32_t>(c.offered.size()),
                                  &format, &why),
                  c.chosen != 0);
        if (c.chosen != 0) {
            EXPECT_EQ(format, c.chosen) << kms_format_name(c.chosen);
            // Every layout chosen is one the converter takes.
            const gfx_panel_layout l = kms_layout_of(format, 64, 48, 64 * 4);
            EXPECT_EQ(gfx_panel_refusal(l), "") << kms_format_name(c.chosen);
        } else {
            EXPECT_NE(why.find("none of the layouts"), std::string::npos) << why;
        }
    }
}

TEST(KmsChoice, RefreshOfAMode) {
    drmModeModeInfo m{};  // 640x480 at 59.94 Hz: 800 x 525 pixels at 25175 kHz
    m.hdisplay = 640;
    m.vdisplay = 480;
    m.htotal = 800;
    m.vtotal = 525;
    m.clock = 25175;
    EXPECT_EQ(kms_refresh_mhz(m), 59940u);
    EXPECT_EQ(kms_period_ns(m), 16683217);
    // Rounded to the hundredth, carried into the whole hertz (a refresh of 74.999 Hz once
    // read "74.00 Hz").
    const struct {
        uint64_t mhz;
        const char* text;
    } texts[] = {{59940, "59.94 Hz"}, {74999, "75.00 Hz"}, {74994, "74.99 Hz"},
                 {60000, "60.00 Hz"}, {50005, "50.01 Hz"}, {1, "0.00 Hz"}};
    for (const auto& t : texts) {
        EXPECT_EQ(kms_refresh_text(t.mhz), t.text) << t.mhz;
    }
    m.clock = 0;  // only the rounded refresh
    m.vrefresh = 50;
    EXPECT_EQ(kms_refresh_mhz(m), 50000u);
    EXPECT_EQ(kms_period_ns(m), 20000000);
}

// A frame of w x h whose every word differs.
struct Frame {
    std::vector<int32_t> words;
    bitmap b{};
    Frame(int32_t w, int32_t h, uint32_t seed) : words(static_cast<size_t>(w) * h) {
        for (size_t i = 0; i < words.size(); i++) {
            words[i] = static_cast<int32_t>(0xFF000000u | (seed * 0x010305u + i * 0x0B0D11u));
        }
        b.pBitmap = words.data();
        b.width = b.buffer_width = w;
        b.height = h;
        b.original = 1;
    }
};

// What begin answers on a card set up by `change`, for frames of 64 x 48.
struct BeginCase {
    const char* what;
    void (*change)(fake_card&);
    kms_result result;
    const char* text;  // a part of the status line's text or of the reason
};

TEST(KmsOutput, BeginChoosesOrRefuses) {
    const BeginCase cases[] = {
        {"a card as it comes", [](fake_card&) {}, kms_result::ok,
         "KMS on /dev/dri/card7, connector Virtual-1, mode 64x48 at 60.00 Hz, layout XRGB8888 "
         "(the frames' own)"},
        {"frames smaller than every mode", [](fake_card& c) { c.connectors[0].modes.pop_back(); },
         kms_result::ok, "mode 1024x768 at 60.00 Hz"},
        {"a 16-bit plane", [](fake_card& c) { c.planes[2].formats = {DRM_FORMAT_RGB565}; },
         kms_result::ok, "layout RGB565 (converted)"},
        {"no plane list: XRGB8888", [](fake_card& c) { c.planes.clear(); }, kms_result::ok,
         "layout XRGB8888"},
        {"no encoder driving it yet", [](fake_card& c) { c.encoders[0].crtc = 0; }, kms_result::ok,
         "connector Virtual-1"},
        // Regression: a CRTC past the 32 bits of a plane's mask was shifted out of range.
        {"a CRTC beyond the planes' masks",
         [](fake_card& c) {
             c.crtcs.clear();
             for (uint32_t i = 0; i < 40; i++) {
                 c.crtcs.push_back(200 + i);
             }
             c.encoders[0].crtc = 233;
             c.planes[2].formats = {DRM_FORMAT_RGB565};
         },
         kms_result::ok, "layout XRGB8888"},
        {"master once asked", [](fake_card& c) { c.master = false, c.may_become_master = true; },
         kms_result::ok, "KMS on"},
        {"not a display device", [](fake_card& c) { c.is_display = false; }, kms_result::failed,
         "/dev/dri/card7: not a KMS display device"},
        {"no display connected", [](fake_card& c) { c.connectors[0].connected = false; },
         kms_result::no_display, "no connector of the card has a display connected"},
        {"a connector without modes", [](fake_card& c) { c.connectors[0].modes.clear(); },
         kms_result::failed, "Virtual-1 offers no modes"},
        {"a plane without a usable layout",
         [](fake_card& c) { c.planes[2].formats = {DRM_FORMAT_C8}; }, kms_result::failed,
         "primary plane of Virtual-1: it offers none of the layouts"},
        {"a mode smaller than the frames",
         [](fake_card& c) { c.connectors[0].modes = {fake_mode(32, 24, true)}; },
         kms_result::failed,
         "frames of 64 x 48 do not fit its mode 32x24; start the show with -D 32 24"},
        {"another master holds the card", [](fake_card& c) { c.master = false; },
         kms_result::failed, "another program holds the display"},
        {"no CRTC for the encoder",
         [](fake_card& c) { c.encoders[0].crtc = 0, c.encoders[0].possible_crtcs = 0; },
         kms_result::failed, "no CRTC of the card can drive the connector Virtual-1"},
        {"the mode is refused", [](fake_card& c) { c.set_crtc_result = -EINVAL; },
         kms_result::failed, "cannot set the mode 64x48 at 60.00 Hz on Virtual-1"},
    };
    for (const BeginCase& c : cases) {
        fake_card card;
        c.change(card);
        std::string text;
        EXPECT_EQ(kms_begin(fake_card::calls(), 3, "/dev/dri/card7", "", 64, 48, &text), c.result)
            << c.what << ": " << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << c.what << ": " << text;
        if (c.result != kms_result::ok) {
            // Nothing of the card is changed or left behind.
            EXPECT_TRUE(card.sets.empty()) << c.what;
            EXPECT_TRUE(card.dumbs.empty()) << c.what;
            EXPECT_TRUE(card.fbs.empty()) << c.what;
        }
        kms_end();
        EXPECT_TRUE(card.dumbs.empty()) << c.what;
    }
}

TEST(KmsOutput, FramesTakeTurnsInTwoBuffersAndTheConsoleComesBack) {
    fake_card card;
    card.pitch_padding = 64;  // lines longer than a row
    std::string text;
    ASSERT_EQ(kms_begin(fake_card::calls(), 3, "card", "", 32, 16, &text), kms_result::ok) << text;
    ASSERT_EQ(card.dumbs.size(), 2u);
    ASSERT_EQ(card.sets.size(), 1u);  // the mode set, with the first buffer, black
    const uint32_t first = card.sets[0].fb;
    EXPECT_EQ(card.sets[0].mode.hdisplay, 1024);  // no mode of 32 x 16: the preferred one
    for (uint8_t byte : card.buffer_of_fb(first)->pixels) {
        ASSERT_EQ(byte, 0);
    }
    std::vector<uint32_t> shown;
    for (uint32_t n = 0; n < 3; n++) {
        Frame f(32, 16, n);
        std::string why;
        ASSERT_EQ(kms_present(&f.b, &why), kms_shown::shown) << why;
        ASSERT_EQ(card.flips.size(), n + 1);
        const uint32_t fb = card.flips.back();
        shown.push_back(fb);
        const auto* d = card.buffer_of_fb(fb);
        // The frame's words in the top-left corner, line by line; black beside and below it.
        for (uint32_t y = 0; y < d->height; y++) {
            for (uint32_t x = 0; x < d->width; x++) {
                uint32_t word = 0;
                std::memcpy(&word, d->pixels.data() + size_t{y} * d->pitch + x * 4, 4);
                const uint32_t expected =
                    x < 32 && y < 16 ? static_cast<uint32_t>(f.words[y * 32 + x]) : 0;
                ASSERT_EQ(word, expected) << x << "," << y;
            }
        }
    }
    EXPECT_NE(shown[0], first);  // the first frame goes to the buffer not on the screen
    EXPECT_EQ(shown[1], first);
    EXPECT_EQ(shown[2], shown[0]);
    // A frame of another size is not the show's: nothing happens.
    Frame other(8, 8, 9);
    std::string why;
    EXPECT_EQ(kms_present(&other.b, &why), kms_shown::shown);
    EXPECT_EQ(card.flips.size(), 3u);

    kms_end();
    ASSERT_EQ(card.sets.size(), 2u);
    EXPECT_EQ(card.sets[1].fb, 7u);  // the console's buffer, in its mode
    EXPECT_EQ(card.sets[1].connectors, 31u);
    EXPECT_EQ(card.sets[1].mode.hdisplay, 1024);
    EXPECT_TRUE(card.dumbs.empty());
    EXPECT_TRUE(card.fbs.empty());
}

TEST(KmsOutput, AConvertedLayoutHoldsTheConvertersPixels) {
    fake_card card;
    card.planes[2].formats = {DRM_FORMAT_RGB565};
    std::string text;
    ASSERT_EQ(kms_begin(fake_card::calls(), 3, "card", "", 64, 48, &text), kms_result::ok);
    Frame f(64, 48, 5);
    std::string why;
    ASSERT_EQ(kms_present(&f.b, &why), kms_shown::shown);
    const auto* d = card.buffer_of_fb(card.flips.back());
    std::vector<uint8_t> expected(d->pixels.size(), 0);
    const gfx_panel_layout l = kms_layout_of(DRM_FORMAT_RGB565, 64, 48, d->pitch);
    gfx_panel_convert(gfx_kernels_for(gfx_isa::none), gfx_panel_format_of(l), &f.b, expected.data(),
                      d->pitch);
    EXPECT_EQ(d->pixels, expected);
    kms_end();
}

TEST(KmsOutput, APreviouslyDarkCrtcIsTurnedOffAgain) {
    fake_card card;
    card.crtc_state[51].mode_valid = 0;
    card.crtc_state[51].buffer_id = 0;
    std::string text;
    ASSERT_EQ(kms_begin(fake_card::calls(), 3, "card", "", 64, 48, &text), kms_result::ok);
    kms_end();
    ASSERT_EQ(card.sets.size(), 2u);
    EXPECT_EQ(card.sets[1].fb, 0u);
    EXPECT_FALSE(card.sets[1].has_mode);
}

// A flip that goes wrong: how the output carries on, or ends.
struct FlipCase {
    const char* what;
    int flip_result;
    int wait_result;
    kms_shown first;  // the first frame's answer
    const char* line;
    bool carries_on;  // later frames are set with the CRTC
};

TEST(KmsOutput, AFlipThatFails) {
    const FlipCase cases[] = {
        {"never completes", 0, 0, kms_shown::fell_back,
         "a page flip did not complete within 1 second; the frames are shown by setting the "
         "CRTC",
         true},
        {"refused", -EBUSY, 1, kms_shown::fell_back, "the display refuses page flips", true},
        {"the card is removed", -ENODEV, 1, kms_shown::failed,
         "card: cannot show a frame: No such device; the display was removed", false},
        {"the card cannot be read", 0, -EIO, kms_shown::failed, "card: the display cannot be read",
         false},
    };
    for (const FlipCase& c : cases) {
        fake_card card;
        card.flip_result = c.flip_result;
        card.wait_result = c.wait_result;
        std::string text;
        ASSERT_EQ(kms_begin(fake_card::calls(), 3, "card", "", 64, 48, &text), kms_result::ok);
        Frame f(64, 48, 1);
        std::string why;
        EXPECT_EQ(kms_present(&f.b, &why), c.first) << c.what;
        EXPECT_NE(why.find(c.line), std::string::npos) << c.what << ": " << why;
        if (c.carries_on) {
            // This frame and the next are set with the CRTC, no further flip is asked.
            const size_t flips = card.flips.size();
            ASSERT_EQ(card.sets.size(), 2u) << c.what;
            EXPECT_EQ(kms_present(&f.b, &why), kms_shown::shown) << c.what;
            EXPECT_EQ(card.flips.size(), flips) << c.what;
            ASSERT_EQ(card.sets.size(), 3u) << c.what;
            EXPECT_NE(card.sets[1].fb, card.sets[2].fb) << c.what;
            kms_end();
        }
        // Ended either way: the console's buffer is back and nothing is left.
        EXPECT_EQ(card.sets.back().fb, 7u) << c.what;
        EXPECT_TRUE(card.dumbs.empty()) << c.what;
        EXPECT_TRUE(card.fbs.empty()) << c.what;
    }
}

TEST(KmsOutput, AFlipFailingMidShowEndsTheOutput) {
    fake_card card;
    card.flips_before_failure = 5;
    card.flip_result = -ENODEV;
    std::string text;
    ASSERT_EQ(kms_begin(fake_card::calls(), 3, "card", "", 64, 48, &text), kms_result::ok);
    Frame f(64, 48, 1);
    std::string why;
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(kms_present(&f.b, &why), kms_shown::shown);
    }
    EXPECT_EQ(kms_present(&f.b, &why), kms_shown::failed);
    EXPECT_EQ(card.sets.back().fb, 7u);
    EXPECT_TRUE(card.dumbs.empty());
    // After the end a frame is refused, not written anywhere.
    EXPECT_EQ(kms_present(&f.b, &why), kms_shown::failed);
}

TEST(KmsOutputDeathTest, ASignalPutsBackTheConsole) {
    for (const int sig : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                fake_card card;
                std::string text;
                if (kms_begin(fake_card::calls(), 3, "card", "", 64, 48, &text) == kms_result::ok) {
                    raise(sig);
                }
            },
            testing::KilledBySignal(sig), "set_crtc crtc 51 fb 7\n")
            << sig;
    }
}

TEST(KmsOutput, AProbeNamesTheConnectorAndItsPreferredMode) {
    fake_card card;
    kms_probe_result r;
    std::string why;
    ASSERT_EQ(kms_probe(fake_card::calls(), 3, nullptr, &r, &why), kms_result::ok) << why;
    EXPECT_EQ(r.connector, "Virtual-1");
    EXPECT_EQ(r.width, 1024u);
    EXPECT_EQ(r.height, 768u);
    EXPECT_EQ(r.refresh_mhz / 1000, 60u);
    EXPECT_TRUE(card.sets.empty());
    card.connectors[0].connected = false;
    EXPECT_EQ(kms_probe(fake_card::calls(), 3, nullptr, &r, &why), kms_result::no_display);
}

}  // namespace
