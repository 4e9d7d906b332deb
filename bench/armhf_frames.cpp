// Runs N frames of one scene, presented to /dev/null, for counting guest instructions under
// qemu-arm: the difference between a run of 3N frames and a run of N frames, divided by 2N,
// is the cost of one frame without the start-up.
//
//   armhf_frames SCENE N [W H]   SCENE: a timed scene of the show's plan (bench/scenes.h:
//                                the fire scenes, the balls, the tunnel, by their steps' keys,
//                                and fade), memset (of the frame), one step of the fade:
//                                fade-clear fade-alpha fade-blend fade-scale, or memcpy (of the
//                                frame), rgb565 (the presenter's conversion of the frame into
//                                RGB565) and kms (the KMS output's copy into an XRGB8888 display
//                                buffer); the frame is W x H (default 1680 x 1050)
//   armhf_frames --scenes        prints the timed scenes' names, one a line
//
// Run from a directory that holds Tiles_1.bmp and Welcome.bmp (the build's run/).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo.h"
#include "demo_fade.h"
#include "fire_filter.h"
#include "gfx_fast_variants.h"
#include "gfx_lib.h"
#include "gfx_panel.h"
#include "kms.h"
#include "scenes.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--scenes") == 0) {
        for (const fbbench::timed_scene& t : fbbench::TIMED_SCENES) {
            std::printf("%.*s\n", static_cast<int>(t.key.size()), t.key.data());
        }
        return 0;
    }
    if (argc != 3 && argc != 5) {
        std::fputs("usage: armhf_frames SCENE N [W H] | --scenes\n", stderr);
        return 2;
    }
    const std::string scene = argv[1];
    const fbbench::timed_scene* timed = fbbench::timed_scene_named(scene);
    const show_act act = timed != nullptr ? timed->act : show_act::black;
    const int frames = std::atoi(argv[2]);
    const int32_t W = argc == 5 ? std::atoi(argv[3]) : 1680;
    const int32_t H = argc == 5 ? std::atoi(argv[4]) : 1050;
    if (W <= 0 || H <= 0 || W > 4096 || H > 4096) {
        std::fputs("armhf_frames: the frame is 1 x 1 to 4096 x 4096\n", stderr);
        return 2;
    }
    Init_SinTable();
    FILE* sink = std::fopen("/dev/null", "wb");
    bitmap* frame = gfx_create_buffer(W, H);
    bitmap* fire = gfx_create_buffer(SHOW_FIRE_WIDTH, SHOW_FIRE_HEIGHT);
    int32_t* colors = Fire_Effect_Generate_ColTable(255);
    bitmap* tiles = gfx_load_bitmap("Tiles_1.bmp", 255, COLORKEY);
    bitmap* picture = gfx_load_bitmap("Welcome.bmp", 255, COLORKEY_NOT_IN_USE);
    if (sink == nullptr || frame == nullptr || fire == nullptr || colors == nullptr ||
        tiles == nullptr || picture == nullptr) {
        std::fputs("armhf_frames: set-up failed (run it beside Tiles_1.bmp and Welcome.bmp)\n",
                   stderr);
        return 1;
    }
    std::setvbuf(sink, nullptr, _IONBF, 0);
    bitmap* cut = gfx_map_bitmap_from_buffer(fire, 0, 0, 480, 120);
    const bool burning = act == show_act::fire || act == show_act::balls;
    bitmap* tmp = gfx_create_buffer(picture->width, picture->height);
    if (scene.rfind("fade-", 0) == 0) {
        gfx_set_alpha(picture, 128);  // the steps of a fade frame at alpha 128
        gfx_clear_buffer(tmp, static_cast<int32_t>(0xFF000000u));
        gfx_bitmap_copy_with_alpha(picture, tmp);
    }
    if (burning) {
        gfx_clear_buffer(fire, 255);
        for (int i = 0; i < fbbench::HOT_FIRE_STEPS; i++) {
            Fire_Effect_Math(fire, 1);
        }
    }
    fbbench::Tunnel tunnel(frame);
    // The presenter's conversion into an RGB565 panel of the frame's size, and a copy of the
    // frame to hold it against.
    gfx_panel_layout rgb565;
    rgb565.xres = static_cast<uint32_t>(W);
    rgb565.yres = static_cast<uint32_t>(H);
    rgb565.bits_per_pixel = 16;
    rgb565.line_length = static_cast<uint32_t>(W) * 2;
    rgb565.red = {11, 5};
    rgb565.green = {5, 6};
    rgb565.blue = {0, 5};
    const gfx_panel_format f565 = gfx_panel_format_of(rgb565);
    const size_t frame_bytes = static_cast<size_t>(W) * static_cast<size_t>(H) * 4;
    auto* image = static_cast<uint8_t*>(std::calloc(frame_bytes, 1));
    if (image == nullptr) {
        std::fputs("armhf_frames: no memory for the panel's image\n", stderr);
        return 1;
    }
    const gfx_kernels* chosen = gfx_kernel_table().chosen;
    const gfx_kernels* kernels = chosen != nullptr ? chosen : gfx_kernels_for(gfx_isa::none);
    for (int32_t i = 0; i < W * H; i++) {
        frame->pBitmap[i] = static_cast<int32_t>(0x9E3779B9u * static_cast<uint32_t>(i));
    }

    for (int n = 0; n < frames; n++) {
        if (scene == "memset") {
            std::memset(frame->pBitmap, 0, static_cast<size_t>(W) * static_cast<size_t>(H) * 4);
        } else if (scene == "memcpy") {
            std::memcpy(image, frame->pBitmap, frame_bytes);
        } else if (scene == "rgb565") {
            gfx_panel_convert(kernels, f565, frame, image, rgb565.line_length);
        } else if (scene == "kms") {
            kms_copy_frame(frame, true, f565, image, static_cast<uint32_t>(W) * 4);
        } else if (burning) {
            Fire_Effect_Math(fire, act == show_act::balls ? 1 : timed->fuel);
            Fire_Effect_Draw(frame, cut, colors);
            if (act == show_act::balls) {
                fbbench::draw_balls(frame, tiles, timed->frames, timed->frames);
            }
        } else if (act == show_act::tunnel) {
            tunnel.draw(frame);
        } else if (act == show_act::fade_in) {
            Fade_Frame(picture, tmp, frame, 128);  // as the fade draws it
        } else if (scene == "fade-clear") {        // the plain fade frame's four steps one by one
            gfx_clear_buffer(tmp, static_cast<int32_t>(0xFF000000u));
        } else if (scene == "fade-alpha") {
            gfx_set_alpha(picture, 128);
        } else if (scene == "fade-blend") {
            gfx_bitmap_copy_with_alpha(picture, tmp);
        } else if (scene == "fade-scale") {
            gfx_bitmap_copy_scaling_with_key(tmp, frame);
        } else {
            std::fprintf(stderr, "armhf_frames: no scene \"%s\"\n", scene.c_str());
            return 2;
        }
        gfx_update_frame(sink, frame);  // one system call: next to nothing in the guest
        if (act == show_act::tunnel) {
            tunnel.age();
        }
    }
    std::free(image);
    gfx_free_bitmap(tmp);
    gfx_free_bitmap(cut);
    gfx_free_bitmap(picture);
    gfx_free_bitmap(tiles);
    std::free(colors);
    gfx_free_bitmap(fire);
    gfx_free_bitmap(frame);
    std::fclose(sink);
    return 0;
}
