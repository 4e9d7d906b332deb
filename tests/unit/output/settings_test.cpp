// The output's two settings read as a user writes them.
#include <gtest/gtest.h>

#include <string>

#include "output.h"

namespace {

// Null and empty text both select the same result as "fbdev": kms false, with no card or
// connector. Names must match whole and in lower case, and a colon with nothing after it is
// refused, so "kms:" fails although "kms" alone is accepted.
TEST(OutputSettings, WhereTheFramesGo) {
    struct Case {
        const char* text;
        // Expected return value; where it is false, the columns after it are placeholders and are
        // not compared.
        bool read;
        bool kms;
        const char* card;
        const char* connector;
    };
    const Case cases[] = {
        {nullptr, true, false, "", ""},
        {"", true, false, "", ""},
        {"fbdev", true, false, "", ""},
        {"kms", true, true, "", ""},
        {"kms:/dev/dri/card1", true, true, "/dev/dri/card1", ""},
        {"kms:/dev/dri/card0:HDMI-A-1", true, true, "/dev/dri/card0", "HDMI-A-1"},
        {"kms:", false, false, "", ""},
        {"kms:/dev/dri/card0:", false, false, "", ""},
        {"KMS", false, false, "", ""},
        {"drm", false, false, "", ""},
        {"kmsx", false, false, "", ""},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so no value can carry over from the row before.
        output_setting s;
        std::string why;
        EXPECT_EQ(output_parse_setting(c.text, &s, &why), c.read) << (c.text ? c.text : "null");
        if (c.read) {
            EXPECT_EQ(s.kms, c.kms);
            EXPECT_EQ(s.card, c.card);
            EXPECT_EQ(s.connector, c.connector);
        } else {
            EXPECT_NE(why.find("FBDEMO_OUTPUT="), std::string::npos) << why;
        }
    }
}

// A rate is a whole number from 1 to 1000. 99999999999 does not fit in 32 bits and must be
// refused, not wrapped into range.
TEST(OutputSettings, HowFast) {
    using kind = pace_setting::kind;
    struct Case {
        const char* text;
        bool read;
        kind how;
        uint32_t fps;
    };
    const Case cases[] = {
        {nullptr, true, kind::off, 0},        {"", true, kind::off, 0},
        {"off", true, kind::off, 0},          {"display", true, kind::display, 0},
        {"60", true, kind::rate, 60},         {"1", true, kind::rate, 1},
        {"1000", true, kind::rate, 1000},     {"1001", false, kind::off, 0},
        {"0", false, kind::off, 0},           {"-5", false, kind::off, 0},
        {"59.94", false, kind::off, 0},       {"60fps", false, kind::off, 0},
        {"99999999999", false, kind::off, 0}, {"Display", false, kind::off, 0},
    };
    for (const Case& c : cases) {
        pace_setting s;
        std::string why;
        EXPECT_EQ(output_parse_pace(c.text, &s, &why), c.read) << (c.text ? c.text : "null");
        if (c.read) {
            EXPECT_EQ(s.how, c.how) << c.text;
            // Checked for off and display too, where the rate must read 0.
            EXPECT_EQ(s.fps, c.fps) << c.text;
        } else {
            // The message must repeat the refused text, as in "FBDEMO_PACE=60fps". Building the
            // string needs a non-null pointer, which holds because the null row expects success.
            EXPECT_NE(why.find("FBDEMO_PACE=" + std::string(c.text)), std::string::npos) << why;
        }
    }
}

}  // namespace
