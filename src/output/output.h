// Where the show's frames go and how fast: the settings FBDEMO_OUTPUT (the frame-buffer device
// as ever, or a KMS card, kms.h) and FBDEMO_PACE (as fast as frames are made, one frame per
// refresh of the display, or a number of frames per second). Unset, nothing here changes what
// the show does: the frames are written to the device as they are made.
//
// Pacing holds each frame back until the one before has had its time: on KMS until its page
// flip has completed and a refresh period has passed by the monotonic clock (some drivers
// complete a flip at once; the later of the two holds); on a frame-buffer device until the
// driver's next vertical blank (FBIO_WAITFORVSYNC) where it has one, by the clock otherwise.
// The show's pauses stay whole seconds and are not counted in the frames per second.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kms.h"

struct output_setting {
    bool kms = false;
    std::string card;       // "": the first card with a display connected
    std::string connector;  // "": the first connected connector
};
// FBDEMO_OUTPUT's text ("fbdev", "kms", "kms:CARD", "kms:CARD:CONNECTOR"; null or "": fbdev).
bool output_parse_setting(const char* text, output_setting* setting, std::string* why);

struct pace_setting {
    enum class kind : uint8_t { off, display, rate } how = kind::off;
    uint32_t fps = 0;  // for kind::rate: 1 to OUTPUT_MOST_FPS
};
inline constexpr uint32_t OUTPUT_MOST_FPS = 1000;
// FBDEMO_PACE's text ("display", "off", a whole number of frames per second; null or "": off).
bool output_parse_pace(const char* text, pace_setting* setting, std::string* why);

// Reads both settings; false with the status line's text ("Output: ..." or "Pace: ...") when
// one is wrong.
bool output_read_settings(std::string* line);
// True when FBDEMO_OUTPUT asks for KMS.
bool output_wants_kms();
// Opens and sets up the KMS card for frames of width x height and returns the stream the show
// presents its frames to; *line names the output (card, connector, mode, layout). Null when it
// cannot, with the reason and a fix in *line.
FILE* output_open_kms(int32_t width, int32_t height, std::string* line);
// Takes over the presentation of the frames written to `stream` when KMS or pacing is asked
// for; says how they are paced ("" when they are not).
std::string output_begin(FILE* stream);
// A pause of whole seconds that a stray signal does not cut short.
void output_pause(unsigned int seconds);
// Ends what output_open_kms and output_begin began (the display shows what it showed before)
// and, when either was asked for, prints the frames shown, the seconds and the frames per
// second. Without them it does nothing.
void output_end();

// The KMS cards of this machine, /dev/dri/card0 to card15, in order.
std::vector<std::string> output_cards();
// What the output would choose on the card at path (kms_probe), the card opened and closed.
kms_result output_probe_card(const std::string& path, const char* connector,
                             kms_probe_result* result, std::string* why);
