// The scenes of the show as a viewer meets them: the 1-based numbers of the frames that the
// program presents with both pictures present (1475 in all), and one representative frame of
// each scene for the contact sheet. The two 2-second pauses follow the last frame of each fade
// in (frames 15 and 1467): the picture stands at full brightness.
#pragma once

#include <array>
#include <string_view>

namespace watch {

struct Scene {
    int first;              // first frame of the scene
    int last;               // last frame of the scene
    int sample;             // the frame the contact sheet shows, 0 when it shows none
    std::string_view name;  // what a person at the board sees
};

// 1 black frame; welcome picture: 14 frames of fade in, pause, 8 of fade out; 80 frames of
// fire, 650 with bouncing balls, 200 burning out; 500 of tunnel; ending picture as the welcome.
inline constexpr std::array<Scene, 8> SCENES{{
    {1, 1, 0, "black frame"},
    {2, 23, 15, "welcome picture"},
    {24, 103, 63, "fire"},
    {104, 753, 428, "fire with balls"},
    {754, 953, 790, "fire burning out"},
    {954, 1453, 1203, "tunnel"},
    {1454, 1475, 1467, "ending picture"},
    {1476, 1 << 30, 0, "past the end of the show"},
}};

inline constexpr int SHOW_FRAMES = 1475;

inline const Scene& scene_of(int frame) {
    for (const Scene& s : SCENES) {
        if (frame <= s.last) {
            return s;
        }
    }
    return SCENES.back();
}

}  // namespace watch
