// Speed of the show's frames and of the operations they are made of, each reported as a ratio
// to the frame floor F measured in the same run: clearing the frame with memset and
// presenting it (seek to 0, one write of the whole frame) to the same sink. The frame is
// 1680 x 1050 (7,056,000 bytes), or the size that FBDEMO_BENCH_SIZE gives as WxH. The sinks are
// /dev/null (computation only) and a regular file (a write into kernel memory, as a
// frame-buffer device costs). Where pixman does the nearest comparable work, our time divided
// by pixman's is printed beside it. Bare times are printed too, but these machines are shared
// and noisy: only the ratios of one run mean anything.
//
// The times are the thread's processor time (user + system), which other programs running on
// the machine disturb less than the wall clock.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "demo.h"
#include "demo_fade.h"
#include "fire_filter.h"
#include "gfx_lib.h"
#include "scenes.h"

namespace {

struct Size {
    int32_t w, h;
};

Size frame_size() {
    const char* text = std::getenv("FBDEMO_BENCH_SIZE");
    if (text == nullptr || text[0] == '\0') {
        return {1680, 1050};
    }
    int w = 0, h = 0;
    char end = 0;
    if (std::sscanf(text, "%dx%d%c", &w, &h, &end) != 2 || w < 64 || h < 64 || w > 4096 ||
        h > 4096) {
        std::fprintf(stderr, "fbdemo_bench: FBDEMO_BENCH_SIZE=%s is not WxH, 64 to 4096 each\n",
                     text);
        std::exit(2);
    }
    return {w, h};
}

const Size FRAME_DIMS = frame_size();
const int32_t W = FRAME_DIMS.w;
const int32_t H = FRAME_DIMS.h;
const size_t FRAME_BYTES = static_cast<size_t>(W) * static_cast<size_t>(H) * 4;

// ---------------------------------------------------------------------------------------------
// Sinks

enum Sink { DEV_NULL = 0, REGULAR_FILE = 1 };
const char* const SINK_NAMES[] = {"null", "file"};

std::string regular_file_path() {
    const char* dir = std::getenv("FBDEMO_BENCH_DIR");
    std::string path = (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
    return path + "/fbdemo_bench_frame." + std::to_string(getpid());
}

// Each sink is opened once, as the program opens its device: "wb", unbuffered, so one
// presentation is one lseek and one write.
struct Sinks {
    FILE* stream[2] = {nullptr, nullptr};
    std::string file_path = regular_file_path();
    Sinks() {
        stream[DEV_NULL] = std::fopen("/dev/null", "wb");
        stream[REGULAR_FILE] = std::fopen(file_path.c_str(), "wb");
        for (FILE* f : stream) {
            if (f == nullptr) {
                std::perror("fbdemo_bench: cannot open a sink");
                std::exit(2);
            }
            std::setvbuf(f, nullptr, _IONBF, 0);
        }
    }
    ~Sinks() {
        for (FILE* f : stream) {
            std::fclose(f);
        }
        std::remove(file_path.c_str());
    }
};

Sinks& sinks() {
    static Sinks s;
    return s;
}

FILE* sink_of(const benchmark::State& state) {
    return sinks().stream[state.range(0)];
}

// ---------------------------------------------------------------------------------------------
// Fixtures, made once

struct Bitmap {
    bitmap* b;
    Bitmap(int32_t w, int32_t h) : b(gfx_create_buffer(w, h)) {
        if (b == nullptr) {
            std::fputs("fbdemo_bench: out of memory\n", stderr);
            std::exit(2);
        }
    }
    explicit Bitmap(bitmap* loaded) : b(loaded) {}
    ~Bitmap() { gfx_free_bitmap(b); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

// A fixed pseudo-random pixel sequence (not rand(), which the fire owns).
uint32_t next_random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

void fill_random(bitmap* b, uint32_t alpha_byte, uint32_t seed) {
    for (int32_t y = 0; y < b->height; y++) {
        for (int32_t x = 0; x < b->width; x++) {
            b->pBitmap[y * b->buffer_width + x] =
                static_cast<int32_t>((next_random(seed) >> 8) | (alpha_byte << 24));
        }
    }
}

Bitmap& frame() {
    static Bitmap f(W, H);
    return f;
}

bool sin_table_ready = [] {
    Init_SinTable();
    return true;
}();

struct Fire {
    Bitmap buffer{SHOW_FIRE_WIDTH, SHOW_FIRE_HEIGHT};
    int32_t* colors = Fire_Effect_Generate_ColTable(255);
    bitmap* cut = gfx_map_bitmap_from_buffer(buffer.b, 0, 0, 480, 120);
    std::vector<int32_t> hot;  // the fire as it burns in the show's ball scene
    Fire() {
        gfx_clear_buffer(buffer.b, 255);
        for (int i = 0; i < fbbench::HOT_FIRE_STEPS; i++) {
            Fire_Effect_Math(buffer.b, 1);
        }
        hot.assign(buffer.b->pBitmap, buffer.b->pBitmap + SHOW_FIRE_WIDTH * SHOW_FIRE_HEIGHT);
    }
    ~Fire() {
        gfx_free_bitmap(cut);
        std::free(colors);
    }
};

Fire& fire() {
    static Fire f;
    return f;
}

// The ball tile: the top-left 32 x 32 pixels of the show's tile picture, white transparent.
Bitmap& tiles() {
    static Bitmap t(gfx_load_bitmap(FBDEMO_SOURCE_DIR "/assets/Tiles_1.bmp", 255, COLORKEY));
    if (t.b == nullptr) {
        std::fputs("fbdemo_bench: cannot load assets/Tiles_1.bmp\n", stderr);
        std::exit(2);
    }
    return t;
}

// The picture of the fades, 800 x 600, opaque.
Bitmap& picture() {
    static Bitmap p(
        gfx_load_bitmap(FBDEMO_SOURCE_DIR "/assets/Welcome.bmp", 255, COLORKEY_NOT_IN_USE));
    if (p.b == nullptr) {
        std::fputs("fbdemo_bench: cannot load assets/Welcome.bmp\n", stderr);
        std::exit(2);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------
// The floor

// One floor frame: the frame cleared, then presented as the program presents (one seek to
// the start and one write of the whole frame).
bool floor_frame(int fd, void* pixels) {
    std::memset(pixels, 0, FRAME_BYTES);
    benchmark::DoNotOptimize(pixels);
    lseek(fd, 0, SEEK_SET);
    return write(fd, pixels, FRAME_BYTES) == static_cast<ssize_t>(FRAME_BYTES);
}

void Floor(benchmark::State& state) {
    const int fd = fileno(sink_of(state));
    void* pixels = frame().b->pBitmap;
    for (auto _ : state) {
        if (!floor_frame(fd, pixels)) {
            state.SkipWithError("short write");
        }
    }
}
BENCHMARK(Floor)->Arg(DEV_NULL)->Arg(REGULAR_FILE);

// ---------------------------------------------------------------------------------------------
// Scene frames, each presented to the sink

// The processor time of this thread (user + system, so the kernel's part of a write counts).
int64_t thread_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// A scene is timed beside its own floor: after every 32 frames of the scene come 32 floor
// frames into the same sink and onto the same frame, each block timed on its own. A slow
// spell of the shared machine then weighs on both alike, and the run's ratio ("x F") is the
// scene's time per frame over the floor's. The floor clears the scene's own frame, so both
// find it as warm as when each runs alone; every scene here either rewrites the whole frame
// or, like the tunnel, keeps it 0 but for its points, which a clear to 0 leaves true. The
// counters carry both times per frame to the reporter.
template <class Frame>
void run_paired(benchmark::State& state, Frame&& one_frame) {
    FILE* sink = sink_of(state);
    const int fd = fileno(sink);
    void* floor_words = frame().b->pBitmap;
    constexpr int block = 32;
    int64_t scene_ns = 0, floor_ns = 0, frames = 0, floors = 0;
    auto floor_block = [&] {
        const int64_t t = thread_ns();
        for (int i = 0; i < block; i++) {
            if (!floor_frame(fd, floor_words)) {
                state.SkipWithError("short write");
            }
        }
        floor_ns += thread_ns() - t;
        floors += block;
    };
    for (auto _ : state) {
        const int64_t t = thread_ns();
        one_frame(sink);
        scene_ns += thread_ns() - t;
        if (++frames % block == 0) {
            floor_block();
        }
    }
    if (floors == 0) {
        floor_block();
    }
    state.counters["scene_ns"] = static_cast<double>(scene_ns) / static_cast<double>(frames);
    state.counters["floor_ns"] = static_cast<double>(floor_ns) / static_cast<double>(floors);
}

// A fire scene: steps with the scene's fuel from the hot fire, drawn and presented. Without
// fuel (the burning out) the hot fire is put back after as many frames as the scene has (a copy
// of 240 kB, next to nothing), so that the measure covers the whole scene.
void fire_frames(benchmark::State& state, const fbbench::timed_scene& scene) {
    Fire& f = fire();
    int32_t step = 0;
    run_paired(state, [&](FILE* sink) {
        if (scene.fuel == 0 && step++ % scene.frames == 0) {
            std::memcpy(f.buffer.b->pBitmap, f.hot.data(), f.hot.size() * 4);
        }
        Fire_Effect_Math(f.buffer.b, scene.fuel);
        Fire_Effect_Draw(frame().b, f.cut, f.colors);
        gfx_update_frame(sink, frame().b);
    });
    std::memcpy(f.buffer.b->pBitmap, f.hot.data(), f.hot.size() * 4);
}

// The ball scene's last frame (the most balls) over the hot fire.
void ball_frames(benchmark::State& state, const fbbench::timed_scene& scene) {
    Fire& f = fire();
    bitmap* t = tiles().b;
    run_paired(state, [&](FILE* sink) {
        Fire_Effect_Math(f.buffer.b, 1);
        Fire_Effect_Draw(frame().b, f.cut, f.colors);
        fbbench::draw_balls(frame().b, t, scene.frames, scene.frames);
        gfx_update_frame(sink, frame().b);
    });
}

// The tunnel with its ring list full (150 rings).
void tunnel_frames(benchmark::State& state) {
    // The frame's words are the tunnel's only while it runs: a fresh list, whose trail starts
    // with a whole clear, for each run.
    fbbench::Tunnel t(frame().b);
    run_paired(state, [&](FILE* sink) {
        t.draw(frame().b);
        gfx_update_frame(sink, frame().b);
        t.age();
    });
}

// One frame of the picture fade at alpha 128 (the 800 x 600 welcome picture), as the fade
// draws it, and presented.
void fade_frames(benchmark::State& state) {
    bitmap* src = picture().b;
    Bitmap tmp(src->width, src->height);
    run_paired(state, [&](FILE* sink) {
        Fade_Frame(src, tmp.b, frame().b, 128);
        std::fseek(sink, 0, SEEK_SET);
        std::fwrite(frame().b->pBitmap, 4, FRAME_BYTES / 4, sink);
    });
    gfx_set_alpha(src, 255);
}

void Scene(benchmark::State& state, const fbbench::timed_scene* scene) {
    switch (scene->act) {
        case show_act::fire:
            fire_frames(state, *scene);
            break;
        case show_act::balls:
            ball_frames(state, *scene);
            break;
        case show_act::tunnel:
            tunnel_frames(state);
            break;
        case show_act::fade_in:
            fade_frames(state);
            break;
        default:
            state.SkipWithError("no frame benchmark for this kind of step");
            break;
    }
}

// Scene_<key> for each timed scene, to both sinks.
[[maybe_unused]] const bool scenes_registered = [] {
    for (const fbbench::timed_scene& scene : fbbench::TIMED_SCENES) {
        const std::string name = "Scene_" + std::string(scene.key);
        benchmark::RegisterBenchmark(name.c_str(), Scene, &scene)->Arg(DEV_NULL)->Arg(REGULAR_FILE);
    }
    return true;
}();

// ---------------------------------------------------------------------------------------------
// Operations (no sink; the argument 0 only puts them beside the /dev/null floor)

void Op_memset_frame(benchmark::State& state) {
    for (auto _ : state) {
        std::memset(frame().b->pBitmap, 0, FRAME_BYTES);
        benchmark::DoNotOptimize(frame().b->pBitmap);
    }
}
BENCHMARK(Op_memset_frame)->Arg(DEV_NULL);

void Op_Fire_Effect_Math_480x125(benchmark::State& state) {
    Fire& f = fire();
    for (auto _ : state) {
        Fire_Effect_Math(f.buffer.b, 1);
    }
}
BENCHMARK(Op_Fire_Effect_Math_480x125)->Arg(DEV_NULL);

void Op_Fire_Effect_Draw_480x120_to_frame(benchmark::State& state) {
    Fire& f = fire();
    for (auto _ : state) {
        Fire_Effect_Draw(frame().b, f.cut, f.colors);
    }
}
BENCHMARK(Op_Fire_Effect_Draw_480x120_to_frame)->Arg(DEV_NULL);

void Op_copy_scaling_with_key_800x600_to_frame(benchmark::State& state) {
    bitmap* src = picture().b;
    for (auto _ : state) {
        gfx_bitmap_copy_scaling_with_key(src, frame().b);
    }
}
BENCHMARK(Op_copy_scaling_with_key_800x600_to_frame)->Arg(DEV_NULL);

void Op_copy_scaling_with_key_32x32_to_48x48(benchmark::State& state) {
    bitmap* tile = gfx_map_bitmap_from_buffer(tiles().b, 0, 0, 32, 32);
    bitmap* dst = gfx_map_bitmap_from_buffer(frame().b, 100, 400, 48, 48);
    for (auto _ : state) {
        gfx_bitmap_copy_scaling_with_key(tile, dst);
        benchmark::ClobberMemory();
    }
    gfx_free_bitmap(dst);
    gfx_free_bitmap(tile);
}
BENCHMARK(Op_copy_scaling_with_key_32x32_to_48x48)->Arg(DEV_NULL);

struct Blend {
    Bitmap src{W, H};
    Blend() { fill_random(src.b, 128, 1); }
};
Blend& blend() {
    static Blend b;
    return b;
}

void Op_copy_with_alpha_frame_alpha128(benchmark::State& state) {
    fill_random(frame().b, 255, 2);
    for (auto _ : state) {
        gfx_bitmap_copy_with_alpha(blend().src.b, frame().b);
    }
}
BENCHMARK(Op_copy_with_alpha_frame_alpha128)->Arg(DEV_NULL);

void Op_alfa_line_frame_alpha128(benchmark::State& state) {
    fill_random(frame().b, 255, 2);
    for (auto _ : state) {
        gfx_alfa_line(blend().src.b->pBitmap, W * H, frame().b->pBitmap);
    }
}
BENCHMARK(Op_alfa_line_frame_alpha128)->Arg(DEV_NULL);

void Op_clear_buffer_frame(benchmark::State& state) {
    for (auto _ : state) {
        gfx_clear_buffer(frame().b, static_cast<int32_t>(0xFF000000u));
    }
}
BENCHMARK(Op_clear_buffer_frame)->Arg(DEV_NULL);

void Op_set_alpha_frame(benchmark::State& state) {
    int32_t a = 0;
    for (auto _ : state) {
        gfx_set_alpha(frame().b, a);
        a = (a + 40) & 0xFF;
    }
}
BENCHMARK(Op_set_alpha_frame)->Arg(DEV_NULL);

void Op_Effect_Ring_dia_1800(benchmark::State& state) {
    for (auto _ : state) {
        Effect_Ring(frame().b, W / 2, H / 2, 1800, static_cast<int32_t>(0xFF0000C0u));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Op_Effect_Ring_dia_1800)->Arg(DEV_NULL);

// ---------------------------------------------------------------------------------------------
// The peer: pixman doing the nearest comparable work on the same pixels

pixman_image_t* pixman_view(bitmap* b, pixman_format_code_t format) {
    return pixman_image_create_bits(format, b->width, b->height,
                                    reinterpret_cast<uint32_t*>(b->pBitmap), b->buffer_width * 4);
}

// OVER of an a8r8g8b8 source at constant alpha 128 (a solid mask) onto the frame: the blend
// that gfx_alfa_line does at alpha 128.
void Pixman_over_const_alpha128(benchmark::State& state) {
    fill_random(frame().b, 255, 2);
    Bitmap src(W, H);
    fill_random(src.b, 255, 1);
    pixman_image_t* s = pixman_view(src.b, PIXMAN_a8r8g8b8);
    pixman_image_t* d = pixman_view(frame().b, PIXMAN_a8r8g8b8);
    const pixman_color_t half = {0, 0, 0, 0x8080};
    pixman_image_t* m = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, W, H);
    }
    pixman_image_unref(m);
    pixman_image_unref(d);
    pixman_image_unref(s);
}
BENCHMARK(Pixman_over_const_alpha128)->Arg(DEV_NULL);

// SRC with a nearest-filter scaling transform, 800 x 600 onto the frame: the work of the keyed
// scaled copy of an opaque picture.
void Pixman_src_nearest_800x600_to_frame(benchmark::State& state) {
    pixman_image_t* s = pixman_view(picture().b, PIXMAN_a8r8g8b8);
    pixman_image_t* d = pixman_view(frame().b, PIXMAN_a8r8g8b8);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_int_to_fixed(800) / W, pixman_int_to_fixed(600) / H);
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, W, H);
    }
    pixman_image_unref(d);
    pixman_image_unref(s);
}
BENCHMARK(Pixman_src_nearest_800x600_to_frame)->Arg(DEV_NULL);

void Pixman_fill_frame(benchmark::State& state) {
    for (auto _ : state) {
        pixman_fill(reinterpret_cast<uint32_t*>(frame().b->pBitmap), W, 32, 0, 0, W, H,
                    0xFF000000u);
    }
}
BENCHMARK(Pixman_fill_frame)->Arg(DEV_NULL);

// ---------------------------------------------------------------------------------------------
// The summary: every result as a ratio to the floor of its sink, and to its peer.

const std::map<std::string, std::string> PEERS = {
    {"Op_alfa_line_frame_alpha128", "Pixman_over_const_alpha128"},
    {"Op_copy_with_alpha_frame_alpha128", "Pixman_over_const_alpha128"},
    {"Op_copy_scaling_with_key_800x600_to_frame", "Pixman_src_nearest_800x600_to_frame"},
    {"Op_clear_buffer_frame", "Pixman_fill_frame"},
    {"Op_memset_frame", "Pixman_fill_frame"},
};

// The order of the table: the floor, the scenes in the order of TIMED_SCENES, then our
// operations and pixman's as listed here.
const char* const OPERATION_ORDER[] = {
    "Op_memset_frame",
    "Op_Fire_Effect_Math_480x125",
    "Op_Fire_Effect_Draw_480x120_to_frame",
    "Op_copy_scaling_with_key_800x600_to_frame",
    "Op_copy_scaling_with_key_32x32_to_48x48",
    "Op_copy_with_alpha_frame_alpha128",
    "Op_alfa_line_frame_alpha128",
    "Op_clear_buffer_frame",
    "Op_set_alpha_frame",
    "Op_Effect_Ring_dia_1800",
    "Pixman_over_const_alpha128",
    "Pixman_src_nearest_800x600_to_frame",
    "Pixman_fill_frame",
};

size_t order_of(const std::string& name) {
    size_t i = 0;
    if (name == "Floor") {
        return i;
    }
    for (const fbbench::timed_scene& scene : fbbench::TIMED_SCENES) {
        if (name == "Scene_" + std::string(scene.key)) {
            return i + 1;
        }
        i++;
    }
    for (const char* operation : OPERATION_ORDER) {
        if (name == operation) {
            return i + 1;
        }
        i++;
    }
    return i + 1;
}

// Collects the processor time per frame of every run and, at the end, prints the table of
// ratios. With repetitions (scripts/bench runs each benchmark several times, the runs of all
// benchmarks shuffled together so that a slow spell of the machine spreads over all of them),
// each figure is the median of its runs. A scene's "x F" is the median of its runs' ratios,
// each over the floor timed beside it (run_paired); an operation's is its median over the
// median floor of the same sink. The range beside it is that of the single runs.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) {
                continue;
            }
            const std::string full = r.run_name.function_name;
            const std::string args = r.run_name.args;
            Row& row = row_of(full, args.empty() ? 0 : std::atoi(args.c_str()));
            const auto scene = r.counters.find("scene_ns");
            const auto floor = r.counters.find("floor_ns");
            if (scene != r.counters.end() && floor != r.counters.end() && floor->second > 0) {
                row.ns.push_back(scene->second);  // a scene timed beside its own floor
                row.ratios.push_back(scene->second / floor->second);
            } else {
                row.ns.push_back(r.GetAdjustedCPUTime());  // in ns: every benchmark keeps the unit
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        // Shuffled runs arrive in any order: the table follows order_of.
        std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
            return std::pair(order_of(a.name), a.sink) < std::pair(order_of(b.name), b.sink);
        });
        double floor[2] = {0, 0};
        std::map<std::string, double> by_name;
        for (const Row& r : rows_) {
            if (r.name == "Floor") {
                floor[r.sink] = median(r.ns);
            }
            if (r.sink == 0) {
                by_name[r.name] = median(r.ns);
            }
        }
        std::printf("\n%-44s %-5s %10s %8s %15s %9s\n", "frame or operation", "sink", "cpu ms",
                    "x F", "x F of runs", "x peer");
        for (const Row& r : rows_) {
            const double m = median(r.ns);
            std::printf("%-44s %-5s %10.3f", r.name.c_str(), SINK_NAMES[r.sink], m / 1e6);
            if (!r.ratios.empty()) {
                const auto [lo, hi] = std::minmax_element(r.ratios.begin(), r.ratios.end());
                char range[40];
                std::snprintf(range, sizeof range, "%.3f-%.3f", *lo, *hi);
                std::printf(" %8.3f %15s", median(r.ratios), range);
            } else if (floor[r.sink] > 0) {
                const auto [lo, hi] = std::minmax_element(r.ns.begin(), r.ns.end());
                char range[40];
                std::snprintf(range, sizeof range, "%.3f-%.3f", *lo / floor[r.sink],
                              *hi / floor[r.sink]);
                std::printf(" %8.3f %15s", m / floor[r.sink], range);
            } else {
                std::printf(" %8s %15s", "-", "-");
            }
            const auto peer = PEERS.find(r.name);
            if (peer != PEERS.end() && by_name.count(peer->second) != 0 &&
                by_name[peer->second] > 0) {
                std::printf(" %9.3f", m / by_name[peer->second]);
            }
            std::printf("\n");
        }
        std::printf(
            "F(null) = memset + present to /dev/null; F(file) = the same to a regular file.\n"
            "A scene's x F is over the floor timed beside it, in blocks of 32 frames each; an\n"
            "operation's over the median floor of its sink.\n"
            "Each figure is the median of %zu run(s); x peer = our time / pixman's time for the "
            "same work.\n",
            rows_.empty() ? size_t{0} : rows_.front().ns.size());
        for (const show_step& step : SHOW_PLAN) {
            if (fbbench::untimed(step)) {
                std::printf("The plan's step %.*s has no frame benchmark.\n",
                            static_cast<int>(step.key.size()), step.key.data());
            }
        }
        std::fflush(stdout);
    }

  private:
    struct Row {
        std::string name;
        int sink = 0;
        std::vector<double> ns;
        std::vector<double> ratios;  // a scene's runs: each over its own floor
    };
    std::vector<Row> rows_;  // in the order in which their first runs arrived

    Row& row_of(const std::string& name, int sink) {
        for (Row& r : rows_) {
            if (r.name == name && r.sink == sink) {
                return r;
            }
        }
        rows_.push_back(Row{name, sink, {}, {}});
        return rows_.back();
    }

    static double median(std::vector<double> v) {
        if (v.empty()) {
            return 0;
        }
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    (void)sin_table_ready;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
