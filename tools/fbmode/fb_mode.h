// Whether a frame-buffer mode shows the program's frames as they are: whole frames of
// width x height 32-bit words, rows back to back, bytes blue, green, red, alpha. Used by the
// fbdemo-fbmode tool, which reads the mode of a board's device and prints the -D size.
#pragma once

#include <linux/fb.h>

#include <string>
#include <vector>

struct fb_mode_problem {
    std::string reason;  // one plain sentence: why the frames do not show correctly
    std::string fix;     // what changes the mode so that they do
};

struct fb_mode_report {
    // The -D arguments whose frames match the device: a display line in pixels (the visible
    // width, or more when the lines are padded or the virtual width is larger) and the
    // visible height.
    int width = 0;
    int height = 0;
    bool usable = false;                    // the frames show correctly at -D width height
    std::vector<fb_mode_problem> problems;  // each reason they do not, with its fix
    std::string note;  // for a usable mode whose frames are wider than the screen: by how much
};

// device_name is the device's name under /sys/class/graphics ("fb0"), for the fixes' texts.
fb_mode_report fb_mode_check(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix,
                             const std::string& device_name = "fb0");

// The one-line description of a mode: "virtio_gpudrmfb, 1680 x 1050, 32 bits per pixel, ..."
std::string fb_mode_describe(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);

// A mode as text, one "name=value" line a field (the fields fb_mode_check reads), and back:
// fbdemo-fbmode --dump writes it, --mode FILE judges a mode so written on another machine.
std::string fb_mode_dump(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);
// Reads such text into var and fix (fields not named are 0). On a line it cannot read it
// returns false and says which in error.
bool fb_mode_parse(const std::string& text, fb_var_screeninfo& var, fb_fix_screeninfo& fix,
                   std::string& error);
