// Whether a frame-buffer mode shows the program's frames as they are: whole frames of
// width x height 32-bit words, rows back to back, bytes blue, green, red, alpha. Used by the
// fbdemo-fbmode tool, which reads the mode of a board's device and prints the -D size.
#pragma once

#include <linux/fb.h>

#include <string>
#include <vector>

struct fb_mode_report {
    int width = 0;  // the visible resolution: the -D arguments that match the device
    int height = 0;
    bool usable = false;                // the frames show correctly at -D width height
    std::vector<std::string> problems;  // one plain sentence for each reason they do not
};

fb_mode_report fb_mode_check(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);

// The one-line description of a mode: "virtio_gpudrmfb, 1680 x 1050, 32 bits per pixel, ..."
std::string fb_mode_describe(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);
