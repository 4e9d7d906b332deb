// The show's plan: every step of the show in order, what it shows and how many frames it
// presents, which of its frames a test, a recording or the contact sheet samples, and the
// pauses. Show_Sequence plays it; the frame sink, the end-to-end tests, the benchmarks and
// (through `fbdemo-sink --plan`) the scripts take their frame numbers from it, so that a
// scene is added or lengthened here and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// What a step does (Show_Sequence, demo_show.cpp).
enum class show_act : uint8_t {
    black,     // the frame cleared to opaque black and presented once
    fade_in,   // Fade_Picture(picture, step): black up to the picture at full brightness
    pause,     // `value` seconds with the last frame on the display
    fade_out,  // Fade_Picture(picture, step): the picture down to black
    pre_heat,  // the fire buffer and its colour table made, `value` unseen steps with fuel
    fire,      // Fire_Effect_1 for `frames` frames, fuel 1 (new) or 0 (cold): `value`
    balls,     // Fire_Effect_2 for `frames` frames
    tunnel,    // Tunnel_Effect_1 for `frames` frames
};

// The optional picture that a step shows; a step of a missing picture is skipped.
enum class show_picture : uint8_t { none, welcome, ending };  // Welcome.bmp, Ending.bmp

struct show_step {
    std::string_view key;  // the step's name for tests and scripts: one word
    show_act act;
    show_picture picture;
    int32_t frames;  // frames the step presents
    int32_t value;   // the fade's step, the pause's seconds, the fuel, the pre-heating's steps
    int32_t sample;  // the step's frame (from 1) that a recording or contact sheet shows; 0: none
    std::string_view scene;  // what a person at the board sees
};

// The fire that the fire steps share: its cells, of which the draw shows the top 480 x 120.
inline constexpr int32_t SHOW_FIRE_WIDTH = 480;
inline constexpr int32_t SHOW_FIRE_HEIGHT = 125;

// The pictures fade in by 20 and out by 40 a frame.
inline constexpr int32_t SHOW_FADE_IN_STEP = 20;
inline constexpr int32_t SHOW_FADE_OUT_STEP = -40;

// The frames of a fade by `step`, as Fade_Picture presents them: the alphas a step apart from
// one end while short of the other, then the other end itself, so ceil(255 / |step|) + 1.
constexpr int32_t show_fade_frames(int32_t step) {
    const int32_t d = step < 0 ? -step : step;
    return (255 + d - 1) / d + 1;
}
// 0, 20, ..., 240, 255 and 255, 215, ..., 15, 0.
static_assert(show_fade_frames(SHOW_FADE_IN_STEP) == 14 &&
              show_fade_frames(SHOW_FADE_OUT_STEP) == 8);

// A fade of the picture by `step` (up from black when positive): a fade in is sampled at its
// last frame, the picture at full brightness.
constexpr show_step show_fade(std::string_view key, show_picture picture, int32_t step,
                              std::string_view scene) {
    const int32_t frames = show_fade_frames(step);
    return {key,     step > 0 ? show_act::fade_in : show_act::fade_out,
            picture, frames,
            step,    step > 0 ? frames : 0,
            scene};
}

inline constexpr auto SHOW_PLAN = std::to_array<show_step>({
    {"black", show_act::black, show_picture::none, 1, 0, 0, "black frame"},
    show_fade("welcome-in", show_picture::welcome, SHOW_FADE_IN_STEP, "welcome picture"),
    {"welcome-pause", show_act::pause, show_picture::welcome, 0, 2, 0, "welcome picture"},
    show_fade("welcome-out", show_picture::welcome, SHOW_FADE_OUT_STEP, "welcome picture"),
    {"pre-heat", show_act::pre_heat, show_picture::none, 0, 140, 0, "fire"},
    {"fire", show_act::fire, show_picture::none, 80, 1, 40, "fire"},
    {"balls", show_act::balls, show_picture::none, 650, 0, 325, "fire with balls"},
    {"burnout", show_act::fire, show_picture::none, 200, 0, 37, "fire burning out"},
    {"tunnel", show_act::tunnel, show_picture::none, 500, 0, 250, "tunnel"},
    show_fade("ending-in", show_picture::ending, SHOW_FADE_IN_STEP, "ending picture"),
    {"ending-pause", show_act::pause, show_picture::ending, 0, 2, 0, "ending picture"},
    show_fade("ending-out", show_picture::ending, SHOW_FADE_OUT_STEP, "ending picture"),
});

// Which optional pictures a run has.
struct show_pictures {
    bool welcome = true;
    bool ending = true;
};

constexpr bool show_step_plays(const show_step& s, show_pictures p) {
    return s.picture == show_picture::none || (s.picture == show_picture::welcome && p.welcome) ||
           (s.picture == show_picture::ending && p.ending);
}

// The step named `key` (a key that is not in the plan does not compile where it is constant).
constexpr const show_step& show_step_named(std::string_view key) {
    for (const show_step& s : SHOW_PLAN) {
        if (s.key == key) {
            return s;
        }
    }
    throw "no such step in the show's plan";
}

// The index (from 0) of the first frame that step `key` presents in a run with pictures p:
// the frames of the steps before it that play. For a step that presents none (a pause, the
// pre-heating) it is the index of the frame that comes next.
constexpr int32_t show_first_frame(std::string_view key, show_pictures p = {}) {
    int32_t n = 0;
    for (const show_step& s : SHOW_PLAN) {
        if (s.key == key) {
            return n;
        }
        n += show_step_plays(s, p) ? s.frames : 0;
    }
    throw "no such step in the show's plan";
}

// The frames of a whole run with pictures p.
constexpr int32_t show_frames(show_pictures p = {}) {
    int32_t n = 0;
    for (const show_step& s : SHOW_PLAN) {
        n += show_step_plays(s, p) ? s.frames : 0;
    }
    return n;
}

// The step that presents frame `index` (from 0) in a run with pictures p, or null past the end.
constexpr const show_step* show_step_of_frame(int32_t index, show_pictures p = {}) {
    int32_t n = 0;
    for (const show_step& s : SHOW_PLAN) {
        if (show_step_plays(s, p)) {
            n += s.frames;
            if (index < n) {
                return &s;
            }
        }
    }
    return nullptr;
}
