// Where the programs find their devices. The board's "/dev/fb0" and "/dev/tty1" are the
// defaults; FRAMEBUFFER names another frame-buffer path and FBDEMO_CONSOLE another console
// (a regular file, a FIFO, a pty), so the programs run on machines without the devices.
//
// A default device is opened only if it exists: on a machine without it the open fails
// (and the program says so) rather than leave a regular file in /dev. A path named by a
// variable is opened as fopen opens it, created when missing, except under /dev: there a
// missing path is a device that is not there (a typo, a driver not loaded), and nothing is
// ever created in its place.
#pragma once

#include <cstdio>

const char* fbdemo_framebuffer_path();
// FBDEMO_PANEL, the panel's layout for the presenter: "device" (read the mode of the frame
// buffer), or the layout as name=value words; null when it is unset or empty (the frames'
// own words are written).
const char* fbdemo_panel_setting();
const char* fbdemo_console_path();
// FBDEMO_OUTPUT, where the frames go: "fbdev" (the frame-buffer path, as without it), "kms"
// or "kms:CARD[:CONNECTOR]" (a KMS card); null when it is unset or empty.
const char* fbdemo_output_setting();
// FBDEMO_PACE, how fast frames follow one another: "display", "off" or a number of frames per
// second; null when it is unset or empty (as fast as they are made).
const char* fbdemo_pace_setting();
// Opens the frame-buffer path with mode "wb", unbuffered, so that each presentation's one
// write reaches the device whole in one system call. Null when it cannot be opened.
FILE* fbdemo_open_framebuffer();
// Opens the console path for writing with the given fopen mode ("w" or "wt"). Null when it
// cannot be opened.
FILE* fbdemo_open_console(const char* mode);
// Opens path for writing like fopen(path, mode) with mode "w", "wt" or "wb", except that a
// missing path is created only when may_create is set and it does not lie under /dev. On
// failure errno says why (ENOENT for a missing path that was not created).
FILE* fbdemo_open_for_writing(const char* path, const char* mode, bool may_create);
// Whether path's directory is /dev or lies under it, its links followed.
bool fbdemo_path_under_dev(const char* path);
