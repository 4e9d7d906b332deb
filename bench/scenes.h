// Scene frames as the show draws them, shared by the host benchmarks and the armhf
// instruction-count driver: the balls of one frame of the ball scene and the tunnel's frames
// once its ring list is full.
#pragma once

#include <cstdint>

#include "demo.h"
#include "demo_tunnel.h"
#include "gfx_lib.h"
#include "show_plan.h"

namespace fbbench {

// The show's fire scenes (show_plan.h): the frames of the ball scene and of the burning out,
// and the steps the fire has had by the ball scene's last frame.
inline constexpr int32_t BALL_FRAMES = show_step_named("balls").frames;
inline constexpr int32_t BURNOUT_FRAMES = show_step_named("burnout").frames;
inline constexpr int32_t HOT_FIRE_STEPS =
    show_step_named("pre-heat").value + show_step_named("fire").frames + BALL_FRAMES;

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
