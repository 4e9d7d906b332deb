// The KMS output: the show on a display that Linux drives through KMS (a card /dev/dri/cardN),
// with or without a frame-buffer device beside it. One connector, one mode and one CRTC are
// chosen; two dumb buffers in a layout of the CRTC's primary plane take turns: each frame is
// copied (or converted, gfx_panel_kernels.h) into the one not shown, then a page flip with an
// event puts it on the screen at the next refresh. A frame smaller than the mode lies in the
// top-left corner on black. Whatever the CRTC showed before is shown again at the end, after
// a failure and when SIGTERM or SIGINT ends the program, so the console comes back.
//
// Nothing here runs unless a program asks for it with kms_begin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx_lib.h"
#include "gfx_panel.h"
#include "kms_calls.h"

// A connector as the choice sees it: its name as the kernel's other tools print it ("HDMI-A-1",
// "Virtual-1"), whether a display is connected, and how many modes it offers.
struct kms_connector_info {
    std::string name;
    bool connected = false;
    int modes = 0;
};

// Which connector to drive: the one named (null or "": the first connected one). Its index, or
// -1 with the reason and a fix; *no_display then tells whether the reason is that no display
// is connected (to it).
int kms_pick_connector(const std::vector<kms_connector_info>& connectors, const char* name,
                       std::string* why, bool* no_display);
// Which of a connector's modes: one of exactly the frames' size (the preferred one when it is
// such, else the first), otherwise the preferred mode (the first when none is marked). -1 with
// the reason when there is none, or when the frames do not fit the mode.
int kms_pick_mode(const drmModeModeInfo* modes, int count, int32_t width, int32_t height,
                  std::string* why);
// Which layout of the plane's formats: the frames' own (XRGB8888) first, then the other
// layouts the conversion serves, 32, 24 and 16 bits. False with the reason when none is there.
bool kms_pick_format(const uint32_t* formats, uint32_t count, uint32_t* format, std::string* why);
// The layout of a buffer of that format, size and line length, as the converter takes it.
gfx_panel_layout kms_layout_of(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch);
// "XRGB8888" and the like.
std::string kms_format_name(uint32_t format);
// The mode's refresh in millihertz, and one refresh period in nanoseconds (0 when the mode
// does not say).
uint64_t kms_refresh_mhz(const drmModeModeInfo& mode);
// A refresh in millihertz as "59.94 Hz", rounded to the hundredth.
std::string kms_refresh_text(uint64_t mhz);
int64_t kms_period_ns(const drmModeModeInfo& mode);

// What a probe of a card finds: the connector the output would drive and its preferred mode.
struct kms_probe_result {
    std::string connector;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t refresh_mhz = 0;
};
enum class kms_result : uint8_t {
    ok,
    no_display,  // the card has no connected connector (or the one named is not connected)
    failed,      // anything else; the reason says what
};
// The connector and mode the output would choose on the open card fd for frames of the
// preferred mode's own size.
kms_result kms_probe(const kms_calls* calls, int fd, const char* connector,
                     kms_probe_result* result, std::string* why);

// Begins the output on the open card fd (named `path` in messages) for frames of width x
// height: on success *text describes the output for the status line; otherwise it gives the
// reason and a fix, and nothing of the card has changed.
kms_result kms_begin(const kms_calls* calls, int fd, const char* path, const char* connector,
                     int32_t width, int32_t height, std::string* text);
// One refresh period of the chosen mode in nanoseconds (0 when not begun or not known).
int64_t kms_mode_period_ns();
enum class kms_shown : uint8_t {
    shown,
    fell_back,  // shown by setting the CRTC, and from now on so; the reason is in *why
    failed,     // not shown; the reason is in *why (the output has ended: the CRTC restored)
};
// Shows the frame at the next refresh and waits for it to be shown (at most a bounded time).
// A frame of another size than the one begun for is not shown (and counts as shown).
kms_shown kms_present(const bitmap* frame, std::string* why);
// A presentation's work on the processor: the frame copied (direct: the frames' own layout) or
// converted into `panel` in the top-left corner of a display buffer whose lines are `pitch`
// bytes apart.
void kms_copy_frame(const bitmap* frame, bool direct, const gfx_panel_format& panel,
                    uint8_t* pixels, uint32_t pitch);
// The CRTC's previous state restored, the buffers released; the card stays open. Nothing when
// not begun.
void kms_end();
