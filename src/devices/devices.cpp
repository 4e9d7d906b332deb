/*
 * Turns environment variables into device paths and settings and opens the output streams. The
 * path getters fall back to a fixed device, while the other settings come back null. Both openers
 * pass their path to one shared function, along with whether its variable was set, which decides
 * if a missing file may be created.
 */
#include "devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The result points into the environment: never free it, and a later setenv of that name may
// invalidate it.
const char* named_path(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && v[0] != '\0') ? v : nullptr;
}

const char* path_or(const char* name, const char* fallback) {
    const char* v = named_path(name);
    return v != nullptr ? v : fallback;
}

}  // namespace

const char* fbdemo_framebuffer_path() {
    return path_or("FRAMEBUFFER", "/dev/fb0");
}

const char* fbdemo_panel_setting() {
    return named_path("FBDEMO_PANEL");
}

const char* fbdemo_output_setting() {
    return named_path("FBDEMO_OUTPUT");
}

const char* fbdemo_pace_setting() {
    return named_path("FBDEMO_PACE");
}

const char* fbdemo_console_path() {
    return path_or("FBDEMO_CONSOLE", "/dev/tty1");
}

bool fbdemo_path_under_dev(const char* path) {
    const std::filesystem::path p(path);
    std::error_code error;
    // Only the parent is resolved, since the file itself may not exist yet. A missing directory
    // sets error and yields false.
    const std::filesystem::path dir =
        std::filesystem::canonical(std::filesystem::absolute(p, error).parent_path(), error);
    if (error) {
        return false;
    }
    const std::string d = dir.string();
    // The trailing slash keeps out siblings such as /device, while /dev/pts/3 matches through
    // /dev/pts.
    return d == "/dev" || d.starts_with("/dev/");
}

FILE* fbdemo_open_for_writing(const char* path, const char* mode, bool may_create) {
    if (may_create && !fbdemo_path_under_dev(path)) {
        return std::fopen(path, mode);
    }
    // fopen's "w" is open(O_WRONLY | O_CREAT | O_TRUNC): the same without O_CREAT.
    const int fd = open(path, O_WRONLY | O_TRUNC);
    if (fd < 0) {
        return nullptr;
    }
    // fdopen does not truncate, so open has already done it.
    FILE* f = fdopen(fd, mode);
    if (f == nullptr) {
        // close may overwrite errno, which callers read for the reason.
        const int error = errno;
        close(fd);
        errno = error;
    }
    return f;
}

FILE* fbdemo_open_framebuffer() {
    FILE* f = fbdemo_open_for_writing(fbdemo_framebuffer_path(), "wb",
                                      named_path("FRAMEBUFFER") != nullptr);
    if (f != nullptr) {
        // Unbuffered: a presentation's one fwrite becomes one write() of the whole frame,
        // so nothing of a frame is left behind in the stream during a pause.
        std::setvbuf(f, nullptr, _IONBF, 0);
    }
    return f;
}

FILE* fbdemo_open_console(const char* mode) {
    return fbdemo_open_for_writing(fbdemo_console_path(), mode,
                                   named_path("FBDEMO_CONSOLE") != nullptr);
}
