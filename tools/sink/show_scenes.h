// The scenes of the show as a viewer meets them, gathered from the show's plan (show_plan.h):
// the steps of one scene (the welcome picture's fade in, pause and fade out) make one scene.
// Frames are numbered from 1, in the show with both pictures; a scene's sample is the frame
// that the contact sheet shows of it (0: none).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "show_plan.h"

namespace watch {

struct Scene {
    int first;              // first frame of the scene
    int last;               // last frame of the scene
    int sample;             // the frame the contact sheet shows, 0 when it shows none
    std::string_view name;  // what a person at the board sees
};

constexpr size_t count_scenes() {
    size_t n = 0;
    std::string_view last;
    for (const show_step& s : SHOW_PLAN) {
        n += s.scene != last ? 1 : 0;
        last = s.scene;
    }
    return n;
}

// The show's scenes in order, then one past its end.
constexpr std::array<Scene, count_scenes() + 1> make_scenes() {
    std::array<Scene, count_scenes() + 1> scenes{};
    size_t n = 0;
    int next = 1;
    for (const show_step& s : SHOW_PLAN) {
        if (n == 0 || scenes[n - 1].name != s.scene) {
            scenes[n++] = Scene{next, next - 1, 0, s.scene};
        }
        Scene& scene = scenes[n - 1];
        if (s.sample > 0) {
            scene.sample = next + s.sample - 1;
        }
        next += s.frames;
        scene.last = next - 1;
    }
    scenes[n] = Scene{next, 1 << 30, 0, "past the end of the show"};
    return scenes;
}

inline constexpr auto SCENES = make_scenes();

inline constexpr int SHOW_FRAMES = show_frames();

inline const Scene& scene_of(int frame) {
    for (const Scene& s : SCENES) {
        if (frame <= s.last) {
            return s;
        }
    }
    return SCENES.back();
}

}  // namespace watch
