// The show's output settings, the pacing and the frames' count.
#include "output.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "devices.h"
#include "gfx_panel.h"
#include "kms.h"

namespace {

// The cards tried, in order, when FBDEMO_OUTPUT=kms names none.
constexpr int MOST_CARDS = 16;
// The character-device major number of every DRM card (Documentation/admin-guide/devices).
constexpr unsigned DRM_CHAR_MAJOR = 226;

// Monotonic, so that setting the wall clock moves no frame; sleep_until must use the same clock.
int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Sleeps to an absolute time, so a signal only restarts the same wait and never lengthens it, and
// a time already past returns at once. 2500000000 ns splits into 2 s and 500000000 ns.
void sleep_until(int64_t when_ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(when_ns / 1000000000);
    t.tv_nsec = static_cast<long>(when_ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

// All that the output keeps between calls, in the single instance below. output_read_settings
// fills the two settings, output_begin the pacing, present the times and the count, and output_end
// puts everything back to these defaults.
struct state {
    output_setting output;
    pace_setting pace;
    bool kms = false;  // the KMS output is begun
    int card = -1;     // its card
    FILE* stream = nullptr;
    int64_t period_ns = 0;  // pacing by the clock; 0: none
    bool vsync = false;     // pacing by the frame buffer's vertical blank
    bool started = false;
    // Stays on a fixed grid of periods from the first frame, moved only by a pause or by a frame
    // that is more than a period late.
    int64_t next_ns = 0;  // the clock's earliest time for the next frame
    int64_t first_ns = 0, last_ns = 0, paused_ns = 0;
    uint64_t frames = 0;
};
state out;

bool opted_in() {
    return out.output.kms || out.pace.how != pace_setting::kind::off;
}

// The hook that output_begin installs: waits until the frame is due, shows it and counts it.
// False, with nothing shown or counted, for a stream other than the one given to output_begin.
bool present(FILE* stream, const bitmap* frame) {
    if (stream != out.stream) {
        return false;
    }
    const int64_t t = now_ns();
    if (!out.started) {
        out.started = true;
        // The first frame is due at once, and the measured time starts here, so the set-up before
        // it does not lower the frame rate.
        out.first_ns = out.next_ns = t;
    }
    if (out.period_ns != 0) {
        // A smaller delay keeps the grid: with a period of 16 ms, a frame due at 100 ms that comes
        // at 105 ms is shown at once, and the next is still due at 116 ms.
        if (t - out.next_ns > out.period_ns) {
            out.next_ns = t;  // late by more than a period: no rush to catch up
        }
        sleep_until(out.next_ns);
    }
    if (out.vsync) {
        uint32_t screen = 0;
        ioctl(fileno(stream), FBIO_WAITFORVSYNC, &screen);
    }
    if (out.kms) {
        std::string why;
        // After fell_back the reason is printed and the show goes on, the frame counted like any
        // other; failed ends the program.
        switch (kms_present(frame, &why)) {
            case kms_shown::shown:
                break;
            case kms_shown::fell_back:
                std::printf("%s\n", why.c_str());
                break;
            case kms_shown::failed:
                std::printf("%s\n", why.c_str());
                std::fflush(stdout);
                std::exit(EXIT_FAILURE);
        }
    } else {
        gfx_write_frame(stream, frame);
    }
    // Counted from the time the frame was due, not from now, so small delays do not add up.
    // Without a period this adds 0.
    out.next_ns += out.period_ns;
    out.frames++;
    out.last_ns = now_ns();
    return true;
}

// The frame buffer's refresh in millihertz from its timings, 0 when they are not given.
uint64_t fbdev_refresh_mhz(int fd) {
    fb_var_screeninfo v{};
    // A pixclock of 0 has to be caught here, as it is a divisor below.
    if (ioctl(fd, FBIOGET_VSCREENINFO, &v) != 0 || v.pixclock == 0) {
        return 0;
    }
    // The blanking counts too: 1920 x 1080 with totals of 2200 x 1125 and a pixclock of 6734 ps
    // gives 10^15 / (6734 * 2475000) = 60000 mHz.
    const uint64_t total = uint64_t{v.xres + v.left_margin + v.right_margin + v.hsync_len} *
                           (v.yres + v.upper_margin + v.lower_margin + v.vsync_len);
    // pixclock is picoseconds per pixel.
    return total == 0 ? 0 : 1000000000000000ull / (uint64_t{v.pixclock} * total);
}

// A refresh rate when the display does not tell its own.
constexpr uint64_t ASSUMED_REFRESH_MHZ = 60000;

// Takes over the fd: it is closed here when no stream can be made, and belongs to the stream
// otherwise. Unbuffered, so that no written bytes wait in stdio.
FILE* stream_on(int fd) {
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        return nullptr;
    }
    std::setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

// Opens a card for the output or a probe: the fd, or -1 with the reason.
int open_card(const std::string& path, std::string* text) {
    // The path may name anything, and its type is checked only after the open; O_NONBLOCK keeps
    // the open from waiting on a device such as a serial line.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *text = path + ": cannot open: " + std::strerror(errno);
        if (errno == EACCES) {
            *text += "; the show's user needs the group video";
        }
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        *text = path +
                ": not a KMS display device (not a character device); name a card such as "
                "/dev/dri/card0";
        close(fd);
        return -1;
    }
    // Asked of another device, the card's ioctls would answer with whatever that driver (or an
    // emulator) makes of them: the device's number tells at once.
    if (major(st.st_rdev) != DRM_CHAR_MAJOR) {
        *text = path + ": not a KMS display device (a device of another driver, " +
                std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) +
                "); name a card such as /dev/dri/card0";
        close(fd);
        return -1;
    }
    return fd;
}

// Opens a card and begins the output on it; the fd, or -1 with the reason (*no_display when
// the card has no display connected).
int begin_on(const std::string& path, int32_t width, int32_t height, std::string* text,
             bool* no_display) {
    *no_display = false;
    // On success the open fd passes to the caller. On failure it is closed here, and *no_display
    // tells output_open_kms whether trying the next card makes sense; a card that cannot be opened
    // leaves it false.
    const int fd = open_card(path, text);
    if (fd < 0) {
        return -1;
    }
    const kms_result r = kms_begin(kms_drm_calls(), fd, path.c_str(), out.output.connector.c_str(),
                                   width, height, text);
    if (r != kms_result::ok) {
        *no_display = r == kms_result::no_display;
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Works on a local copy, so *setting is untouched when the text is refused.
bool output_parse_setting(const char* text, output_setting* setting, std::string* why) {
    output_setting s;
    const std::string t = text != nullptr ? text : "";
    if (t.empty() || t == "fbdev") {
        *setting = s;
        return true;
    }
    if (t == "kms" || t.rfind("kms:", 0) == 0) {
        s.kms = true;
        if (t != "kms") {
            const std::string rest = t.substr(4);
            // The first colon ends the card: "kms:/dev/dri/card0:HDMI-A-1" gives the card
            // "/dev/dri/card0" and the connector "HDMI-A-1". The path itself can therefore hold no
            // colon.
            const size_t colon = rest.find(':');
            s.card = rest.substr(0, colon);
            if (colon != std::string::npos) {
                s.connector = rest.substr(colon + 1);
            }
            // Plain "kms" leaves both empty and means a search, but "kms:" and
            // "kms:/dev/dri/card0:" are refused, since a colon promises a name.
            if (s.card.empty() || (colon != std::string::npos && s.connector.empty())) {
                *why = "FBDEMO_OUTPUT=" + t + " names no card or no connector";
                return false;
            }
        }
        *setting = s;
        return true;
    }
    *why = "FBDEMO_OUTPUT=" + t +
           " is not \"fbdev\", \"kms\" or \"kms:CARD[:CONNECTOR]\" (kms:/dev/dri/card0:HDMI-A-1)";
    return false;
}

bool output_parse_pace(const char* text, pace_setting* setting, std::string* why) {
    pace_setting s;
    const std::string t = text != nullptr ? text : "";
    if (t.empty() || t == "off") {
        *setting = s;
        return true;
    }
    if (t == "display") {
        s.how = pace_setting::kind::display;
        *setting = s;
        return true;
    }
    uint64_t v = 0;
    // Longer text or any other character leaves digits false for good, so whatever v becomes in
    // the loop is then not used. "0060" passes as 60; "1001" has only digits but fails the range
    // check.
    bool digits = t.size() <= 4;
    for (const char c : t) {
        digits = digits && c >= '0' && c <= '9';
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!digits || v == 0 || v > OUTPUT_MOST_FPS) {
        *why = "FBDEMO_PACE=" + t + " is not \"display\", \"off\" or a number of frames per " +
               "second from 1 to " + std::to_string(OUTPUT_MOST_FPS);
        return false;
    }
    s.how = pace_setting::kind::rate;
    s.fps = static_cast<uint32_t>(v);
    *setting = s;
    return true;
}

// Stores straight into the shared state, so it must run before output_open_kms and output_begin,
// which read the settings from there. The output is checked first, and only the first error is
// reported.
bool output_read_settings(std::string* line) {
    std::string why;
    if (!output_parse_setting(fbdemo_output_setting(), &out.output, &why)) {
        *line = "Output: " + why;
        return false;
    }
    if (!output_parse_pace(fbdemo_pace_setting(), &out.pace, &why)) {
        *line = "Pace: " + why;
        return false;
    }
    return true;
}

bool output_wants_kms() {
    return out.output.kms;
}

FILE* output_open_kms(int32_t width, int32_t height, std::string* line) {
    std::string& text = *line;
    bool no_display = false;
    int fd = -1;
    if (!out.output.card.empty()) {
        fd = begin_on(out.output.card, width, height, &text, &no_display);
    } else {
        // The first card with a display connected; a card without one (a render-only GPU
        // beside the display's) is passed over. The reason given is the first card's.
        std::string first;
        // Each attempt may overwrite text, hence the copy of the first reason. Only a missing
        // display moves the search on: a card that fails in another way ends it.
        for (const std::string& path : output_cards()) {
            fd = begin_on(path, width, height, &text, &no_display);
            if (fd < 0 && first.empty()) {
                first = text;
            }
            if (fd >= 0 || !no_display) {
                break;
            }
        }
        if (fd < 0) {
            text = first.empty() ? "no KMS card in /dev/dri (no /dev/dri/card0 to card" +
                                       std::to_string(MOST_CARDS - 1) + ")"
                                 : first;
        }
    }
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = stream_on(fd);
    if (stream == nullptr) {
        kms_end();
        text = "no stream on the card: " + std::string(std::strerror(errno));
        return nullptr;
    }
    // Set only when card and stream are both ready, as present and output_end use the KMS calls on
    // the strength of it.
    out.kms = true;
    return stream;
}

std::string output_begin(FILE* stream) {
    if (!opted_in()) {
        return "";
    }
    out.stream = stream;
    std::string how;
    switch (out.pace.how) {
        case pace_setting::kind::off:
            how = out.kms ? "as fast as they are made, one page flip each" : "";
            break;
        case pace_setting::kind::rate:
            // Cannot be 0, as fps is 1 to OUTPUT_MOST_FPS: 60 gives 16666666 ns, 1000 gives
            // 1000000 ns.
            out.period_ns = 1000000000 / static_cast<int64_t>(out.pace.fps);
            how = std::to_string(out.pace.fps) + " frames per second by the clock";
            break;
        case pace_setting::kind::display:
            if (out.kms) {
                // A period of 0 turns the clock's pacing off, and is kept from the division below.
                // 20000000 ns reads as 50000 mHz.
                out.period_ns = kms_mode_period_ns();
                how = "one frame per refresh (" +
                      kms_refresh_text(out.period_ns != 0 ? 1000000000000ull / out.period_ns : 0) +
                      "), by the page flips and the clock";
            } else {
                uint32_t screen = 0;
                // A trial wait: its success shows that the driver has the call. period_ns then
                // stays 0, so present waits for the blank alone and not for the clock as well.
                out.vsync = ioctl(fileno(stream), FBIO_WAITFORVSYNC, &screen) == 0;
                if (out.vsync) {
                    how = "one frame per refresh, by the frame buffer's vertical blank";
                } else {
                    uint64_t mhz = fbdev_refresh_mhz(fileno(stream));
                    const bool assumed = mhz == 0;
                    mhz = assumed ? ASSUMED_REFRESH_MHZ : mhz;
                    out.period_ns = static_cast<int64_t>(1000000000000ull / mhz);
                    how = "one frame per refresh (" + kms_refresh_text(mhz) +
                          (assumed ? ", the display tells none" : "") + "), by the clock";
                }
            }
            break;
    }
    // Installed last, since present reads the stream and the pacing set above.
    gfx_set_frame_hook(present);
    return how;
}

void output_pause(unsigned int seconds) {
    const int64_t from = now_ns();
    while (seconds > 0) {
        // sleep returns the seconds left when a signal interrupts it, and the loop sleeps those
        // too.
        seconds = sleep(seconds);
    }
    // Moving next_ns by the time really slept keeps the frame after the pause on its schedule
    // instead of counting as late. Before the first frame there is nothing to correct, as the
    // measured time has not begun.
    if (out.started) {
        const int64_t slept = now_ns() - from;
        out.paused_ns += slept;
        out.next_ns += slept;
    }
}

void output_end() {
    if (!opted_in()) {
        return;
    }
    gfx_set_frame_hook(nullptr);
    // A paced show holds its last frame for its period too.
    if (out.started && out.period_ns != 0) {
        // Without this wait the last frame's period would be missing from the count: 60 frames at
        // 20 ms would measure 1.18 s and 50.85 frames per second instead of 1.2 s and 50.
        sleep_until(out.next_ns);
        out.last_ns = now_ns();
    }
    if (out.kms) {
        kms_end();
    }
    const int64_t ns = out.started ? out.last_ns - out.first_ns - out.paused_ns : 0;
    const double seconds = static_cast<double>(ns) / 1e9;
    const double fps = ns > 0 ? static_cast<double>(out.frames) / seconds : 0.0;
    std::printf(
        "Frames: %llu shown in %.2f seconds, %.2f frames per second (the pauses not "
        "counted)\n",
        static_cast<unsigned long long>(out.frames), seconds, fps);
    // Clears the settings as well, so a second call does nothing, and another show has to read its
    // settings again.
    out = state{};
}

std::vector<std::string> output_cards() {
    std::vector<std::string> cards;
    for (int i = 0; i < MOST_CARDS; i++) {
        // Appended, not "..." + to_string(): g++ 12 warns falsely of that (-Wrestrict).
        std::string path = "/dev/dri/card";
        path += std::to_string(i);
        // Tests only that the node exists: a card the user may not open is still listed, so that
        // open_card can give the reason. A gap in the numbers does not end the search.
        if (access(path.c_str(), F_OK) == 0) {
            cards.push_back(std::move(path));
        }
    }
    return cards;
}

// Leaves the shared state alone. The reasons from open_card already begin with the path; those
// from kms_probe get it added here.
kms_result output_probe_card(const std::string& path, const char* connector,
                             kms_probe_result* result, std::string* why) {
    const int fd = open_card(path, why);
    if (fd < 0) {
        return kms_result::failed;
    }
    const kms_result r = kms_probe(kms_drm_calls(), fd, connector, result, why);
    if (r != kms_result::ok) {
        *why = path + ": " + *why;
    }
    close(fd);
    return r;
}
