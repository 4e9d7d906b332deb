// fbdemo-sink: the far end of a virtual frame buffer. It reads the frames that the program
// presents (whole W x H frames of 32-bit words, bytes blue, green, red, alpha) from a FIFO or
// standard input, notes when each one arrives, and writes them to standard output at a fixed
// nominal rate for an encoder: every presented frame once, and a frame after which the program
// paused repeated for as many seconds of video as the pause lasted.
//
// How a pause is told from a slow frame: the program's only waits are pauses of whole seconds
// (two of 2 s in the show), and every other frame follows as fast as it is computed. The sink
// measures the idle time before each frame: from the moment it is ready to read until the
// first byte arrives, not counting time it spent waiting for the encoder, so an encoder that
// falls behind cannot make a gap. A gap counts as a pause when it exceeds the median of the
// recent gaps (the program's own pace, slow in a sanitizer build, slower still under
// emulation) by at least --min-pause seconds (default 1); the pause is then that excess rounded
// to whole seconds. A uniformly slow build therefore never invents a pause.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gfx_memory.h"
#include "show_scenes.h"
#include "tool_cli.h"

namespace {

using Clock = std::chrono::steady_clock;

// The largest frame side that --size takes.
constexpr long MOST_SIZE = 65535;

const char* const USAGE =
    "usage: fbdemo-sink --size W H [--fps N] [--input PATH] [--no-output]\n"
    "                   [--save-frame N=PATH]... [--report PATH] [--progress MODE]\n"
    "                   [--min-pause SECONDS]\n"
    "       fbdemo-sink --scenes | --plan\n"
    "\n"
    "Reads presented frames (W*H*4 bytes each, blue, green, red, alpha) from PATH (a FIFO or\n"
    "file; default standard input) and writes them to standard output at N frames per second\n"
    "(default 30): every frame once, a frame followed by a pause repeated for the pause's\n"
    "length. Feed the output to an encoder as raw bgra video at N fps.\n"
    "\n"
    "  --no-output          write no video (only save frames and report)\n"
    "  --save-frame N=PATH  also write presented frame N (1 = the first) raw to PATH\n"
    "  --report PATH        write 'frames', 'written' and one 'pause FRAME SECONDS' line\n"
    "  --progress MODE      bar (one updating line), lines (a line per scene), none;\n"
    "                       default: bar on a terminal, else lines\n"
    "  --min-pause S        the least excess idle time that counts as a pause (default 1)\n"
    "  --scenes             print the show's scenes: first last sample name\n"
    "  --plan               print the show's plan, a step a line:\n"
    "                       key first last sample seconds picture scene\n"
    "                       (frames from 1 in the show with both pictures; a step that\n"
    "                       presents no frame has last = first - 1; picture is welcome,\n"
    "                       ending or - for a step that plays without the pictures)\n";

void print_plan() {
    int next = 1;
    for (const show_step& s : SHOW_PLAN) {
        const char* picture = s.picture == show_picture::welcome  ? "welcome"
                              : s.picture == show_picture::ending ? "ending"
                                                                  : "-";
        const int seconds = s.act == show_act::pause ? s.value : 0;
        const int sample = s.sample > 0 ? next + s.sample - 1 : 0;
        std::printf("%.*s %d %d %d %d %s %.*s\n", static_cast<int>(s.key.size()), s.key.data(),
                    next, next + s.frames - 1, sample, seconds, picture,
                    static_cast<int>(s.scene.size()), s.scene.data());
        next += s.frames;
    }
}

struct Options {
    long width = 0;
    long height = 0;
    long fps = 30;
    std::string input = "-";
    bool output = true;
    std::multimap<long, std::string> save;  // frame number -> paths
    std::string report;
    enum class Progress { Bar, Lines, None } progress = Progress::Lines;
    double min_pause = 1.0;
};

Options parse_args(int argc, char** argv) {
    Options o;
    bool progress_given = false;
    bool size_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto need = [&](int n) {
            if (i + n >= argc) {
                tool_die("option " + a + " needs " + std::to_string(n) + " value(s)\n" + USAGE);
            }
        };
        if (tool_wants_help(argv[i])) {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (a == "--version") {
            tool_print_version();
        } else if (a == "--scenes") {
            for (const watch::Scene& s : watch::SCENES) {
                if (s.last < (1 << 30)) {
                    std::printf("%d %d %d %.*s\n", s.first, s.last, s.sample,
                                static_cast<int>(s.name.size()), s.name.data());
                }
            }
            std::exit(0);
        } else if (a == "--plan") {
            print_plan();
            std::exit(0);
        } else if (a == "--size") {
            need(2);
            o.width = tool_size(argv[i + 1], MOST_SIZE);
            o.height = tool_size(argv[i + 2], MOST_SIZE);
            size_given = true;
            i += 2;
        } else if (a == "--fps") {
            need(1);
            const auto fps = tool_whole_number(argv[++i], 1, 240);
            if (!fps) {
                tool_die("--fps wants a whole number from 1 to 240");
            }
            o.fps = *fps;
        } else if (a == "--input") {
            need(1);
            o.input = argv[++i];
        } else if (a == "--no-output") {
            o.output = false;
        } else if (a == "--save-frame") {
            need(1);
            const std::string v = argv[++i];
            const size_t eq = v.find('=');
            const auto n = eq == std::string::npos || eq + 1 == v.size()
                               ? std::nullopt
                               : tool_whole_number(v.substr(0, eq).c_str(), 1, INT_MAX);
            if (!n) {
                tool_die("--save-frame wants N=PATH with N from 1");
            }
            o.save.emplace(*n, v.substr(eq + 1));
        } else if (a == "--report") {
            need(1);
            o.report = argv[++i];
        } else if (a == "--progress") {
            need(1);
            const std::string m = argv[++i];
            if (m == "bar") {
                o.progress = Options::Progress::Bar;
            } else if (m == "lines") {
                o.progress = Options::Progress::Lines;
            } else if (m == "none") {
                o.progress = Options::Progress::None;
            } else {
                tool_die("--progress wants bar, lines or none");
            }
            progress_given = true;
        } else if (a == "--min-pause") {
            need(1);
            char* end = nullptr;
            o.min_pause = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(o.min_pause >= 0.1 && o.min_pause <= 3600)) {
                tool_die("--min-pause wants seconds from 0.1 to 3600");
            }
        } else {
            tool_die("unknown argument '" + a + "'\n" + USAGE);
        }
    }
    if (!size_given) {
        tool_die("--size W H is required\n" + std::string(USAGE));
    }
    if (!progress_given) {
        o.progress = isatty(STDERR_FILENO) ? Options::Progress::Bar : Options::Progress::Lines;
    }
    if (o.output && isatty(STDOUT_FILENO)) {
        tool_die("standard output is a terminal: pipe it to an encoder, or use --no-output");
    }
    return o;
}

// A presented frame on its way to the encoder, with the whole seconds of pause after it.
// An allocator that leaves new bytes unset: every byte of a frame is read before anything
// looks at it, so a frame costs no fill before its first read (and an input that ends early
// costs none at all).
template <typename T>
struct unset_allocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = unset_allocator<U>;
    };
    unset_allocator() = default;
    template <typename U>
    explicit unset_allocator(const unset_allocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
};
using Bytes = std::vector<uint8_t, unset_allocator<uint8_t>>;

struct Frame {
    Bytes pixels;
    long pause_seconds = 0;
};

// Frames between the reader and the writer, bounded so that a slow encoder cannot take all
// memory; the reader waits for room only between its timing measurements.
class FrameQueue {
  public:
    explicit FrameQueue(size_t max_frames) : max_frames_(max_frames) {}

    void push(Frame f) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < max_frames_; });
        queue_.push_back(std::move(f));
        ready_.notify_one();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        ready_.notify_one();
    }
    std::optional<Frame> pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) {
            return std::nullopt;
        }
        Frame f = std::move(queue_.front());
        queue_.pop_front();
        room_.notify_one();
        return f;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<Frame> queue_;
    size_t max_frames_;
    bool closed_ = false;
};

void write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            tool_die(errno == EPIPE ? "the encoder stopped reading its input"
                                    : std::string("write failed: ") + std::strerror(errno));
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void save_frame(const std::string& path, const Bytes& pixels) {
    const std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) {
        tool_die("cannot write " + tmp + ": " + std::strerror(errno));
    }
    const bool ok = std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        tool_die("cannot write " + path);
    }
}

class Progress {
  public:
    explicit Progress(Options::Progress mode) : mode_(mode) {}

    void frame(int n) {
        const watch::Scene& s = watch::scene_of(n);
        const bool new_scene = &s != scene_;
        scene_ = &s;
        if (mode_ == Options::Progress::Lines && new_scene) {
            std::fprintf(stderr, "  frame %4d: %.*s\n", n, static_cast<int>(s.name.size()),
                         s.name.data());
        } else if (mode_ == Options::Progress::Bar && (new_scene || n % 10 == 0)) {
            std::fprintf(stderr, "\r  frame %4d/%d  %-24.*s", n, watch::SHOW_FRAMES,
                         static_cast<int>(s.name.size()), s.name.data());
            bar_open_ = true;
        }
    }
    void note(const std::string& text) {
        if (mode_ == Options::Progress::None) {
            return;
        }
        end_bar();
        std::fprintf(stderr, "  %s\n", text.c_str());
    }
    void end_bar() {
        if (bar_open_) {
            std::fputc('\n', stderr);
            bar_open_ = false;
        }
    }

  private:
    Options::Progress mode_;
    const watch::Scene* scene_ = nullptr;
    bool bar_open_ = false;
};

struct ReadResult {
    long frames = 0;
    std::vector<std::pair<long, long>> pauses;  // (after frame, seconds)
};

// Reads whole frames, measures the idle gap before each one and hands each frame to the queue
// once the gap after it is known (or the input has ended).
ReadResult read_frames(int fd, const Options& o, FrameQueue& queue) {
    const size_t frame_bytes = static_cast<size_t>(o.width) * static_cast<size_t>(o.height) * 4;
    ReadResult r;
    Progress progress(o.progress);
    std::optional<Frame> pending;
    std::deque<double> recent_gaps;  // the program's own pace
    bool first = true;

    for (;;) {
        Frame f;
        f.pixels.resize(frame_bytes);
        size_t got = 0;
        const Clock::time_point ready = Clock::now();
        double gap = 0;
        while (got < frame_bytes) {
            const ssize_t n = ::read(fd, f.pixels.data() + got, frame_bytes - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                tool_die(std::string("read failed: ") + std::strerror(errno));
            }
            if (n == 0) {
                break;
            }
            if (got == 0) {
                gap = std::chrono::duration<double>(Clock::now() - ready).count();
                if (pending) {
                    // The pause, if any, belongs to the frame before this one.
                    std::vector<double> sorted(recent_gaps.begin(), recent_gaps.end());
                    std::sort(sorted.begin(), sorted.end());
                    const double pace = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
                    const double excess = gap - pace;
                    if (excess >= o.min_pause) {
                        pending->pause_seconds = std::max(1L, std::lround(excess));
                        r.pauses.emplace_back(r.frames, pending->pause_seconds);
                        char text[96];
                        std::snprintf(text, sizeof text,
                                      "pause of %ld s after frame %ld (idle %.2f s)",
                                      pending->pause_seconds, r.frames, gap);
                        progress.note(text);
                    } else {
                        recent_gaps.push_back(gap);
                        if (recent_gaps.size() > 15) {
                            recent_gaps.pop_front();
                        }
                    }
                    queue.push(std::move(*pending));
                    pending.reset();
                } else if (!first) {
                    recent_gaps.push_back(gap);
                }
                first = false;
            }
            got += static_cast<size_t>(n);
        }
        if (got == 0) {
            break;
        }
        if (got < frame_bytes) {
            progress.end_bar();
            tool_die("the input ended inside frame " + std::to_string(r.frames + 1) + " (" +
                     std::to_string(got) + " of " + std::to_string(frame_bytes) +
                     " bytes): is the size right?");
        }
        ++r.frames;
        progress.frame(static_cast<int>(std::min<long>(r.frames, INT_MAX)));
        for (auto [it, end] = o.save.equal_range(r.frames); it != end; ++it) {
            save_frame(it->second, f.pixels);
        }
        pending = std::move(f);
    }
    if (pending) {
        queue.push(std::move(*pending));
    }
    progress.end_bar();
    return r;
}

// Every allocation that fails, wherever it happens, ends the sink with a plain message.
void out_of_memory() {
    static const char message[] = "fbdemo-sink: out of memory\n";
    const ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(1);
}

// The frames the sink may hold at once: up to about 512 MiB of them (at least 4) waiting for
// the encoder, and three more (being read, waiting for the gap after it, being written), all
// within the memory the system has available. Too little memory for one waiting frame and
// the other three ends the sink before it reads anything.
size_t queue_frames(const Options& o) {
    const uint64_t frame_bytes =
        static_cast<uint64_t>(o.width) * static_cast<uint64_t>(o.height) * 4;
    const std::string size = "a frame of " + std::to_string(o.width) + " x " +
                             std::to_string(o.height) + " is " + std::to_string(frame_bytes) +
                             " bytes";
    if (frame_bytes * 4 > SIZE_MAX) {
        tool_die(size + ", too large for this machine's address space");
    }
    const size_t wanted =
        static_cast<size_t>(std::max<uint64_t>(4, (uint64_t{512} << 20) / frame_bytes));
    const std::optional<uint64_t> available = gfx_memory_available();
    if (!available) {
        return wanted;
    }
    const uint64_t fit = *available / frame_bytes;
    if (fit < 4) {
        tool_die(size + "; the sink needs room for 4 and the system has " +
                 std::to_string(*available) + " bytes available");
    }
    return static_cast<size_t>(std::min<uint64_t>(wanted, fit - 3));
}

}  // namespace

int main(int argc, char** argv) {
    tool_name = "fbdemo-sink";
    std::set_new_handler(out_of_memory);
    std::signal(SIGPIPE, SIG_IGN);
    const Options o = parse_args(argc, argv);
    const size_t frames_at_once = queue_frames(o);

    int fd = STDIN_FILENO;
    if (o.input != "-") {
        fd = ::open(o.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            tool_die("cannot open " + o.input + ": " + std::strerror(errno));
        }
    }
    // An input of known length (a regular file) that holds no whole number of frames is
    // refused before a byte of it is read.
    struct stat st {};
    const uint64_t frame_bytes =
        static_cast<uint64_t>(o.width) * static_cast<uint64_t>(o.height) * 4;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) % frame_bytes != 0) {
        tool_die("the input holds " + std::to_string(st.st_size) +
                 " bytes, no whole number of frames of " + std::to_string(o.width) + " x " +
                 std::to_string(o.height) + " (" + std::to_string(frame_bytes) +
                 " bytes each): is the size right?");
    }

    // Room for frames, so a slow encoder start costs no timing.
    FrameQueue queue(frames_at_once);

    ReadResult result;
    std::thread reader([&] {
        result = read_frames(fd, o, queue);
        queue.close();
    });

    long written = 0;
    while (std::optional<Frame> f = queue.pop()) {
        const long copies = 1 + f->pause_seconds * o.fps;
        if (o.output) {
            for (long c = 0; c < copies; ++c) {
                write_all(STDOUT_FILENO, f->pixels.data(), f->pixels.size());
            }
        }
        written += copies;
    }
    reader.join();
    if (fd != STDIN_FILENO) {
        ::close(fd);
    }

    std::string pauses;
    for (const auto& [after, seconds] : result.pauses) {
        char text[64];
        std::snprintf(text, sizeof text, " %ld s after frame %ld;", seconds, after);
        pauses += text;
    }
    std::fprintf(stderr,
                 "fbdemo-sink: %ld frames presented, %ld frames of video at %ld fps (%.2f s);%s\n",
                 result.frames, written, o.fps, static_cast<double>(written) / o.fps,
                 pauses.empty() ? " no pause" : pauses.c_str());
    if (result.frames == 0) {
        std::fprintf(stderr, "fbdemo-sink: no frame arrived\n");
        return 3;
    }
    for (const auto& [n, path] : o.save) {
        if (n > result.frames) {
            tool_die("frame " + std::to_string(n) + " was never presented, " + path +
                     " not written");
        }
    }
    if (!o.report.empty()) {
        FILE* f = std::fopen(o.report.c_str(), "w");
        if (f == nullptr) {
            tool_die("cannot write " + o.report);
        }
        std::fprintf(f, "frames %ld\nwritten %ld\nfps %ld\n", result.frames, written, o.fps);
        for (const auto& [after, seconds] : result.pauses) {
            std::fprintf(f, "pause %ld %ld\n", after, seconds);
        }
        if (std::fclose(f) != 0) {
            tool_die("cannot write " + o.report);
        }
    }
    return 0;
}
