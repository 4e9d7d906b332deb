// What fbdemo prints on standard output, built from its status lines, and a way to run it
// against device files in a temporary directory. End-to-end tests compose the expected
// output from these pieces so that every test sees the same, byte-exact texts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "frames.h"
#include "test_support.h"

namespace fbtest {

// The two escape sequences that turn console blanking and the text cursor off (17 bytes).
inline const std::string CONSOLE_RECONF = "\033[9;0]\033[?17;0;0c\n";

inline const std::string USAGE_LINE = "command -D xres yres\n";

// "New resolution WxH\n", printed after a "-D"/"-d" option.
std::string resolution_line(int width, int height);

// What follows strerror's text on the line after a device's FAIL line when a path under /dev
// is missing.
inline const std::string NOT_MADE_UNDER_DEV =
    " (nothing is created under /dev: a device that is not there is missing)";

// "Status:", the console FAIL line and the line that names the path tried and why
// (strerror's text): the whole output when the console cannot be opened.
std::string console_fail_lines(const std::string& path, const std::string& why);
// The console PASS line, the frame-buffer FAIL line and the line that names the path tried
// and why: the output when the device cannot be opened.
std::string framebuffer_fail_lines(const std::string& path, const std::string& why);

enum class Prologue { Missing, Present };
// Every start-up line of a start-up that reaches the frame bitmap: the console and device
// lines, the line buffer, the prologue lines and "Reconf display: Complete".
std::string startup_lines(Prologue prologue);

// The lines printed when the frame bitmap of width x height cannot be created: the FAIL line
// and the one with the size and why. A size below 1 x 1 is no frame; one beyond one buffer's
// bytes says so; for any other, `because` is what the bytes it needs are more than.
std::string frame_bitmap_fail_lines(int width, int height, const std::string& because = "");

// The loader's diagnostic lines for the picture `name` in directory dir: the "File" line
// alone when the file cannot be opened, else the header lines read from the file itself.
std::string loader_lines(const std::string& dir, const std::string& name);
// The show's loading lines for the pictures in dir: the ONGOING line, the loader's lines for
// "Welcome.bmp", "Ending.bmp" and "Tiles_1.bmp", then COMPLETE, or without the tiles the line
// that says where they were missing and FAILED.
std::string loading_lines(const std::string& dir);

// What the program prints after a successful start-up and the exit status it then ends with,
// in the working directory dir without pictures: the loading lines end with FAILED, the show
// presents no frame and the program ends with status 1.
struct ShowOutcome {
    std::string out;
    int exit_code;
};
ShowOutcome show_outcome_without_pictures(const std::string& dir);

// A temporary working directory with the frame buffer and the console as files "fb0" and
// "tty1" in it, so that the program never touches this machine's devices.
struct DemoDir {
    TempDir dir;
    std::string framebuffer() const { return dir.file("fb0"); }
    std::string console() const { return dir.file("tty1"); }
};

// Runs the real fbdemo in d's directory with FRAMEBUFFER and FBDEMO_CONSOLE pointing at d's
// files; entries of env override them (each must name a real path: an empty value would let
// the program fall back to the machine's devices).
RunResult run_fbdemo(const DemoDir& d, const std::vector<std::string>& args, const Env& env = {});

// Copies the prologue and the three pictures of the build's run/ directory into d.
void stage_show(const DemoDir& d);
// The show's own 32-bit frames at width x height, the reference of the tests that present
// them otherwise: hashed, those of `keep` kept whole. The run must end with status 0.
FrameCollector plain_show_frames(int width, int height, const std::set<size_t>& keep);

}  // namespace fbtest
