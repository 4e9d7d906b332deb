// fbdemo-view: a monitor for a virtual frame buffer. It reads whole W x H frames of 32-bit
// words (bytes blue, green, red, alpha, as the program presents them) from a FIFO or a file
// and shows the newest one in a window, scaled to fit with its proportions kept (black bars
// fill the rest), smoothed when scaled. It ends when the input ends (the program closed the
// FIFO), unless --hold keeps the last frame up, and whenever the window is closed.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tool_cli.h"

namespace {

const char* const USAGE =
    "usage: fbdemo-view [--size W H] [--title TEXT] [--hold] [--verbose] PATH\n"
    "\n"
    "Shows the frames written to PATH (a FIFO or file; W*H*4 bytes per frame, blue, green,\n"
    "red, alpha; default size 1680 x 1050) in a window scaled to fit the screen.\n"
    "  --hold     keep the last frame shown after the input ends, until the window is closed\n"
    "  --verbose  print the window's place and a line for each frame shown\n";

// The largest frame side that the window takes.
constexpr long MOST_SIZE = 16384;

// What the reader thread hands to the window: the newest whole frame.
struct Shared {
    std::mutex mutex;
    std::vector<uint8_t> latest;
    long frame = 0;      // number of the newest whole frame, 0 before the first
    bool ended = false;  // the input has ended
    std::string error;   // why it ended badly, if it did
};

Uint32 g_event = 0;

void wake_window() {
    SDL_Event e{};
    e.type = g_event;
    SDL_PushEvent(&e);
}

void read_frames(const std::string& path, size_t frame_bytes, Shared* shared) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> buf(frame_bytes);
    std::string error;
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
    }
    while (fd >= 0) {
        size_t got = 0;
        while (got < frame_bytes) {
            const ssize_t n = ::read(fd, buf.data() + got, frame_bytes - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                if (n < 0) {
                    error = std::string("read failed: ") + std::strerror(errno);
                } else if (got > 0) {
                    error = "the input ended inside a frame (" + std::to_string(got) + " of " +
                            std::to_string(frame_bytes) + " bytes): is the size right?";
                }
                break;
            }
            got += static_cast<size_t>(n);
        }
        if (got < frame_bytes) {
            break;
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->latest.swap(buf);
            ++shared->frame;
        }
        buf.resize(frame_bytes);
        wake_window();
    }
    if (fd >= 0) {
        ::close(fd);
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->ended = true;
        shared->error = error;
    }
    wake_window();
}

}  // namespace

int main(int argc, char** argv) {
    long width = 1680, height = 1050;
    std::string title = "fbdemo";
    std::string path;
    bool hold = false, verbose = false;
    tool_name = "fbdemo-view";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (tool_wants_help(argv[i])) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (a == "--version") {
            tool_print_version();
        } else if (a == "--size" && i + 2 < argc) {
            width = tool_size(argv[i + 1], MOST_SIZE);
            height = tool_size(argv[i + 2], MOST_SIZE);
            i += 2;
        } else if (a == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (a == "--hold") {
            hold = true;
        } else if (a == "--verbose") {
            verbose = true;
        } else if (!a.empty() && a[0] != '-' && path.empty()) {
            path = a;
        } else {
            std::fprintf(stderr, "fbdemo-view: unexpected argument '%s'\n%s", a.c_str(), USAGE);
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "fbdemo-view: no frame-buffer path given\n%s", USAGE);
        return 2;
    }

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        tool_die(std::string("cannot open a display: ") + SDL_GetError());
    }
    g_event = SDL_RegisterEvents(1);

    // The window takes the frame's size when it fits the screen, otherwise the largest size
    // of the same proportions that does.
    int win_w = static_cast<int>(width), win_h = static_cast<int>(height);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
        (win_w > usable.w || win_h > usable.h)) {
        const double s =
            std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
        win_w = std::max(1, static_cast<int>(width * s));
        win_h = std::max(1, static_cast<int>(height * s));
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, win_w,
                         win_h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        tool_die(std::string("cannot open a window: ") + SDL_GetError());
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr) {
        tool_die(std::string("cannot draw into the window: ") + SDL_GetError());
    }
    // A pixel word 0xAARRGGBB lies in memory as blue, green, red, alpha: SDL's ARGB8888 on
    // a little-endian machine. The frame is shown opaque, as the device shows it.
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                          static_cast<int>(width), static_cast<int>(height));
    if (texture == nullptr) {
        tool_die(std::string("cannot make a texture of the frame's size: ") + SDL_GetError());
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_RenderSetLogicalSize(renderer, static_cast<int>(width), static_cast<int>(height));

    Shared shared;
    const size_t frame_bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    std::thread reader(read_frames, path, frame_bytes, &shared);
    reader.detach();  // it may sit in open() or read() when the window is closed

    long shown = 0;
    bool placed = false;
    bool ended = false;
    std::string error;
    auto present = [&] {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (shown > 0) {
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer);
        if (verbose && !placed) {
            int x = 0, y = 0, w = 0, h = 0;
            SDL_GetWindowPosition(window, &x, &y);
            SDL_GetWindowSize(window, &w, &h);
            std::printf("window %d %d %d %d\n", x, y, w, h);
            std::fflush(stdout);
            placed = true;
        }
    };
    present();

    for (;;) {
        SDL_Event e;
        if (SDL_WaitEvent(&e) == 0) {
            tool_die(std::string("event loop failed: ") + SDL_GetError());
        }
        bool redraw = false;
        if (e.type == SDL_QUIT) {
            break;
        } else if (e.type == SDL_WINDOWEVENT) {
            redraw = e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                     e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
        } else if (e.type == g_event) {
            std::lock_guard lock(shared.mutex);
            if (shared.frame != shown && !shared.latest.empty()) {
                SDL_UpdateTexture(texture, nullptr, shared.latest.data(),
                                  static_cast<int>(width * 4));
                shown = shared.frame;
                redraw = true;
            }
            ended = shared.ended;
            error = shared.error;
        }
        if (redraw) {
            present();
            if (verbose && e.type == g_event) {
                std::printf("shown frame %ld\n", shown);
                std::fflush(stdout);
            }
        }
        if (ended && !hold) {
            break;
        }
    }
    if (verbose) {
        std::printf("%s after %ld frames\n", ended ? "input ended" : "window closed", shown);
        std::fflush(stdout);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    if (!error.empty()) {
        tool_die(error);
    }
    std::fflush(stdout);
    // The reader may still wait in open() or read() when the window was closed first.
    _exit(0);
}
