// Whether a frame-buffer mode shows the program's frames: as they are (whole frames of
// width x height 32-bit words, rows back to back, bytes blue, green, red, alpha), or through
// the presenter, which converts them into the panel's layout (FBDEMO_PANEL=device). Used by
// the fbdemo-fbmode tool, which reads the mode of a board's device and prints the command.
#pragma once

#include <linux/fb.h>

#include <string>
#include <vector>

struct fb_mode_problem {
    std::string reason;  // one plain sentence: why the frames do not show correctly
    std::string fix;     // what changes the mode so that they do
};

struct fb_mode_report {
    // The -D arguments whose frames match the device: the visible width and height.
    int width = 0;
    int height = 0;
    bool usable = false;     // the frames show correctly at -D width height
    bool presenter = false;  // ... when the presenter converts them (FBDEMO_PANEL=device)
    std::vector<fb_mode_problem> problems;  // each cause that they do not, with its fix
    std::string note;  // for a mode that needs the presenter: what it converts into
};

// What kind of driver the device belongs to, for fixes that work on it.
struct fb_driver {
    // A DRM driver's frame-buffer emulation: its depth and size are chosen when it is set up
    // (the kernel's video= parameter), never by fbset.
    bool drm = false;
    // Its outputs' names as /sys/class/drm has them ("HDMI-A-1", "VGA-1"), connected first.
    std::vector<std::string> outputs;
};

// device_name is the device's name under /sys/class/graphics ("fb0"), for the fixes' texts.
fb_mode_report fb_mode_check(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix,
                             const std::string& device_name = "fb0", const fb_driver& driver = {});

// The one-line description of a mode: "virtio_gpudrmfb, 1680 x 1050, 32 bits per pixel, ..."
std::string fb_mode_describe(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);

// A mode as text, one "name=value" line a field (the fields fb_mode_check reads), and back:
// fbdemo-fbmode --dump writes it, --mode FILE judges a mode so written on another machine.
std::string fb_mode_dump(const fb_var_screeninfo& var, const fb_fix_screeninfo& fix);
// Reads such text into var and fix (fields not named are 0). On a line it cannot read it
// returns false and says which in error.
bool fb_mode_parse(const std::string& text, fb_var_screeninfo& var, fb_fix_screeninfo& fix,
                   std::string& error);
