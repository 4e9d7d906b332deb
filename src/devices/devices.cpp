#include "devices.h"

#include <cstdlib>

namespace {
const char* env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v != nullptr && v[0] != '\0') ? v : fallback;
}
}  // namespace

const char* fbdemo_framebuffer_path() {
    return env_or("FRAMEBUFFER", "/dev/fb0");
}

const char* fbdemo_console_path() {
    return env_or("FBDEMO_CONSOLE", "/dev/tty1");
}

FILE* fbdemo_open_framebuffer() {
    FILE* f = std::fopen(fbdemo_framebuffer_path(), "wb");
    if (f != nullptr) {
        // Unbuffered: a presentation's one fwrite becomes one write() of the whole frame,
        // so nothing of a frame is left behind in the stream during a pause.
        std::setvbuf(f, nullptr, _IONBF, 0);
    }
    return f;
}
