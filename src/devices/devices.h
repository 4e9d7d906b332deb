// Where the programs find their devices. The board's "/dev/fb0" and "/dev/tty1" are the
// defaults; FRAMEBUFFER names another frame-buffer path and FBDEMO_CONSOLE another console
// (a regular file, a FIFO, a pty), so the programs run on machines without the devices.
#pragma once

#include <cstdio>

const char* fbdemo_framebuffer_path();
const char* fbdemo_console_path();
// Opens the frame-buffer path with mode "wb", unbuffered, so that each presentation's one
// write reaches the device whole in one system call. Null when it cannot be opened.
FILE* fbdemo_open_framebuffer();
