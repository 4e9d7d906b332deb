// Scene frames as the show draws them, shared by the host benchmarks and the armhf
// instruction-count driver: which scenes are timed (taken from the show's plan), the balls of
// one frame of the ball scene and the tunnel's frames once its ring list is full.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "demo.h"
#include "demo_tunnel.h"
#include "gfx_lib.h"
#include "show_plan.h"

namespace fbbench {

// The steps the fire of the show (show_plan.h) has had by the ball scene's last frame: the
// hot fire that the fire scenes' frames are timed on.
inline constexpr int32_t HOT_FIRE_STEPS = show_step_named("pre-heat").value +
                                          show_step_named("fire").frames +
                                          show_step_named("balls").frames;

// The scenes that the benchmarks time, from the show's plan in its order: every step that
// draws the frames of a scene (a fire, with its fuel; the balls; the tunnel), under the step's
// key, then one frame of the picture fades, which all draw alike, as "fade". A step that
// presents frames of another kind has no frame benchmark: the benchmarks name it as untimed.
struct timed_scene {
    std::string_view key;
    show_act act;    // fire, balls or tunnel; fade_in for the fades
    int32_t frames;  // the step's frames
    int32_t fuel;    // a fire's fuel
};
constexpr bool draws_scene(show_act act) {
    return act == show_act::fire || act == show_act::balls || act == show_act::tunnel;
}
constexpr bool untimed(const show_step& s) {
    return s.frames > 0 && !draws_scene(s.act) && s.act != show_act::black &&
           s.act != show_act::fade_in && s.act != show_act::fade_out;
}
constexpr size_t count_timed() {
    size_t n = 1;  // the fade
    for (const show_step& s : SHOW_PLAN) {
        n += draws_scene(s.act) ? 1 : 0;
    }
    return n;
}
constexpr std::array<timed_scene, count_timed()> make_timed() {
    std::array<timed_scene, count_timed()> timed{};
    size_t n = 0;
    for (const show_step& s : SHOW_PLAN) {
        if (draws_scene(s.act)) {
            timed[n++] = {s.key, s.act, s.frames, s.value};
        }
    }
    timed[n] = {"fade", show_act::fade_in, 1, 0};
    return timed;
}
inline constexpr auto TIMED_SCENES = make_timed();

// The timed scene named `key`, or null.
inline const timed_scene* timed_scene_named(std::string_view key) {
    for (const timed_scene& t : TIMED_SCENES) {
        if (t.key == key) {
            return &t;
        }
    }
    return nullptr;
}

// The balls of frame n of the ball scene of loop_cnt frames, with the speed and spacing that
// the scene gives them: its last frame draws 22 balls.
inline void draw_balls(bitmap* Frame_bitmap, bitmap* Tiles_bitmap, int32_t n, int32_t loop_cnt) {
    const ball_pace pace = Fire_Effect_2_Pace(n, loop_cnt);
    Ball_Effect_1(Tiles_bitmap, Frame_bitmap, n, pace.spacing, pace.speed);
}

// The tunnel's ring list once it is full (from its 151st frame on: 150 rings of sizes 400,
// 420, ..., 3380), drawn and aged frame after frame as the scene does, into one frame, with
// the trail that lets the fast frames clear only the points of the frame before.
struct Tunnel {
    int32_t list[4][150] = {};
    tunnel_rings r{list[0], list[1], list[2], list[3]};
    tunnel_trail trail;
    int32_t loops = 0;
    int32_t cx, cy;
    Tunnel(bitmap* Frame_bitmap) : cx(Frame_bitmap->width / 2), cy(Frame_bitmap->height / 2) {
        Tunnel_Trail_Open(&trail, Frame_bitmap);
        for (; loops < 300; loops++) {
            Tunnel_Age_Rings(&r, loops, cx, cy);
        }
    }
    ~Tunnel() { Tunnel_Trail_Close(&trail); }
    Tunnel(const Tunnel&) = delete;
    Tunnel& operator=(const Tunnel&) = delete;
    void draw(bitmap* Frame_bitmap) { Tunnel_Draw_Frame(Frame_bitmap, &trail, &r); }
    void age() { Tunnel_Age_Rings(&r, loops++, cx, cy); }
};

}  // namespace fbbench
