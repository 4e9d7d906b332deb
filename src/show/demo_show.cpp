// The show: the pictures are loaded, then the steps of the show's plan (show_plan.h) follow
// one another on the display: a black frame, the welcome fade, three fire scenes on one
// continuing fire, the tunnel and the ending fade.
#include "demo_show.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "demo.h"
#include "demo_entry.h"
#include "fire_filter.h"
#include "gfx_file.h"
#include "output.h"
#include "show_plan.h"

namespace {

// The fire and its colour table live until the process ends; they are never released. Held
// here at file scope, they stay reachable to the end (leak checkers see them as in use).
bitmap* FireBuffer = nullptr;
int32_t* ColorBuffer = nullptr;

// After a picture failed to load: when it could not even be opened (the loader then prints
// only its name), one plain line says where it was looked for and why it could not be had,
// a picture that is no regular file included. A picture that opened but was refused has had
// its reason printed by the loader.
void say_where_missing(const char* name) {
    const char* kind = nullptr;
    if (FILE* f = gfx_open_regular_file(name, "rb", &kind)) {
        std::fclose(f);
        return;
    }
    const int error = errno;
    char cwd[PATH_MAX];
    const char* where = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "the working directory";
    if (kind != nullptr) {
        std::printf("%s: cannot open it in %s: %s, not a regular file\n", name, where, kind);
    } else {
        std::printf("%s: cannot open it in %s: %s\n", name, where, std::strerror(error));
    }
}

}  // namespace

// If the fire buffer or the colour table cannot be created, the show prints a status line in
// the style of the loading line ("FireBuffer allocation [ FAILED ]" or "ColorBuffer allocation
// [ FAILED ]") and fails like any required step: the program ends at once.
bool Show_Sequence(bitmap* Frame_bitmap, FILE* Frame_Buffer, bitmap** Welcome_bitmap,
                   bitmap** Ending_bitmap, bitmap** Tiles_bitmap) {
    std::printf("Loading graphics [ ONGOING ]\r");
    std::fflush(stdout);
    *Welcome_bitmap = gfx_load_bitmap("Welcome.bmp", 255, COLORKEY_NOT_IN_USE);
    *Ending_bitmap = gfx_load_bitmap("Ending.bmp", 255, COLORKEY_NOT_IN_USE);
    *Tiles_bitmap = gfx_load_bitmap("Tiles_1.bmp", 255, COLORKEY);
    if (*Tiles_bitmap == nullptr) {
        say_where_missing("Tiles_1.bmp");
        std::puts("Loading graphics [ " RED "FAILED" RESET " ]");
        return false;
    }
    std::puts("Loading graphics [ " GREEN "COMPLETE" RESET " ]");
    std::fflush(stdout);  // the status lines show before the frames, also through a pipe

    const show_pictures have{*Welcome_bitmap != nullptr, *Ending_bitmap != nullptr};
    for (const show_step& step : SHOW_PLAN) {
        if (!show_step_plays(step, have)) {
            continue;
        }
        bitmap* picture = step.picture == show_picture::welcome ? *Welcome_bitmap : *Ending_bitmap;
        switch (step.act) {
            case show_act::black:
                gfx_clear_buffer(Frame_bitmap, static_cast<int32_t>(0xFF000000u));
                gfx_update_frame(Frame_Buffer, Frame_bitmap);
                break;
            case show_act::fade_in:
            case show_act::fade_out:
                Fade_Picture(Frame_Buffer, Frame_bitmap, picture, step.value);
                break;
            case show_act::pause:
                output_pause(static_cast<unsigned int>(step.value));
                break;
            case show_act::pre_heat:
                FireBuffer = gfx_create_buffer(SHOW_FIRE_WIDTH, SHOW_FIRE_HEIGHT);
                if (FireBuffer == nullptr) {
                    std::puts("FireBuffer allocation [ " RED "FAILED" RESET " ]");
                    return false;
                }
                ColorBuffer = Fire_Effect_Generate_ColTable(255);
                if (ColorBuffer == nullptr) {
                    std::puts("ColorBuffer allocation [ " RED "FAILED" RESET " ]");
                    return false;
                }
                // A cold fire (every cell 255, drawn black), heated up without being shown, so
                // that the first fire frame is drawn from a fire of one step more.
                gfx_clear_buffer(FireBuffer, 255);
                for (int32_t i = 0; i < step.value; i++) {
                    Fire_Effect_Math(FireBuffer, 1);
                }
                break;
            case show_act::fire:
                Fire_Effect_1(FireBuffer, ColorBuffer, Frame_bitmap, Frame_Buffer, step.frames,
                              step.value);
                break;
            case show_act::balls:
                Fire_Effect_2(FireBuffer, ColorBuffer, *Tiles_bitmap, Frame_bitmap, Frame_Buffer,
                              step.frames);
                break;
            case show_act::tunnel:
                Tunnel_Effect_1(Frame_bitmap, Frame_Buffer, step.frames);
                break;
        }
    }
    return true;
}
