// The whole show, run as a user runs it: the program's own pictures in its working directory,
// the frame buffer a FIFO that the test reads frame by frame, the console a file. Each run is
// checked at once for its frame count, its exact output, the console bytes and the frames
// that the show fixes; the full-size, the 800 x 600 and the 800 x 480 runs are compared, frame
// by frame, with the golden record of frame hashes in tests/golden/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_write.h"
#include "fbdemo_output.h"
#include "fire_filter.h"
#include "frames.h"
#include "gfx_lib.h"
#include "show_plan.h"
#include "test_bitmaps.h"

namespace {

using fbtest::DemoDir;
using fbtest::Prologue;

constexpr uint32_t OPAQUE_BLACK = 0xFF000000u;

// Where each step of the show's plan (show_plan.h) lies in a show with or without the two
// optional pictures; frames count from 0.
struct Timeline {
    show_pictures pictures;
    size_t first(std::string_view key) const { return show_first_frame(key, pictures); }
    size_t last(std::string_view key) const { return first(key) + show_step_named(key).frames - 1; }
    size_t fire() const { return first("fire"); }
    size_t tunnel() const { return first("tunnel"); }
    size_t total() const { return show_frames(pictures); }

    std::string scene_of(size_t i) const {
        const show_step* s = show_step_of_frame(static_cast<int32_t>(i), pictures);
        return s == nullptr ? "past the end of the show"
                            : std::string(s->key) + ", " + std::string(s->scene);
    }
};

struct Pictures {
    bool welcome, ending, tiles;
};

// A working directory with the program's prologue and the chosen pictures.
void stage(const DemoDir& d, Pictures p) {
    const std::string run = FBDEMO_BINARY_DIR "/run/";
    const auto copy = [&](const char* name) {
        std::filesystem::copy_file(run + name, d.dir.file(name));
    };
    copy("Prologue.txt");
    if (p.welcome)
        copy("Welcome.bmp");
    if (p.ending)
        copy("Ending.bmp");
    if (p.tiles)
        copy("Tiles_1.bmp");
}

struct ShowRun {
    fbtest::RunResult result;
    double seconds = 0;
    std::unique_ptr<fbtest::FifoFrameReader> reader;
    const fbtest::FrameCollector* frames = nullptr;
};

// Runs the program with the FIFO as its frame buffer, keeping the frames listed in keep.
ShowRun run_show(const DemoDir& d, const std::vector<std::string>& args, int w, int h,
                 std::set<size_t> keep = {}) {
    ShowRun s;
    s.reader = std::make_unique<fbtest::FifoFrameReader>(
        d.framebuffer(), static_cast<size_t>(w) * h * 4, std::move(keep));
    const auto start = std::chrono::steady_clock::now();
    s.result = fbtest::run_fbdemo(d, args);
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.frames = &s.reader->finish();
    return s;
}

std::string expected_output(const DemoDir& d, const std::vector<std::string>& args, int w, int h) {
    const std::string resolution = args.empty() ? "" : fbtest::resolution_line(w, h);
    return resolution + fbtest::startup_lines(Prologue::Present) +
           fbtest::loading_lines(d.dir.path());
}

// The output, the console and the frame count of a run that played the whole show.
void expect_whole_show(const ShowRun& s, const DemoDir& d, const std::vector<std::string>& args,
                       int w, int h, const Timeline& t) {
    EXPECT_EQ(s.result.exit_code, 0);
    EXPECT_EQ(s.result.err, "");
    EXPECT_EQ(s.result.out, expected_output(d, args, w, h));
    EXPECT_EQ(fbtest::read_file(d.console()),
              fbtest::read_file(d.dir.file("Prologue.txt")) + fbtest::CONSOLE_RECONF);
    EXPECT_EQ(s.frames->count(), t.total());
    EXPECT_EQ(s.frames->partial_bytes(), 0u) << "an unfinished frame at the end";
}

bool all_words(const std::vector<uint32_t>& frame, uint32_t value) {
    return std::all_of(frame.begin(), frame.end(), [=](uint32_t v) { return v == value; });
}

// The picture at full brightness, stretched over a w x h frame (nearest pixel).
std::vector<uint32_t> picture_frame(const DemoDir& d, const char* name, int w, int h) {
    fbtest::BitmapPtr picture(gfx_load_bitmap(d.dir.file(name).c_str(), 255, COLORKEY_NOT_IN_USE));
    fbtest::BitmapPtr frame(gfx_create_buffer(w, h));
    if (picture == nullptr || frame == nullptr) {
        ADD_FAILURE() << "cannot build the frame of " << name;
        return {};
    }
    gfx_bitmap_copy_scaling_with_key(picture.get(), frame.get());
    const auto* p = reinterpret_cast<const uint32_t*>(frame->pBitmap);
    return {p, p + static_cast<size_t>(w) * h};
}

// The first fire frame at w x h: the cold fire after the pre-heating steps and the frame's own
// step, the top 480 x 120 cells drawn over the frame. The program never seeds rand; srand(1)
// gives this process the same, unseeded sequence.
std::vector<uint32_t> first_fire_frame(int w, int h) {
    std::srand(1);
    fbtest::BitmapPtr fire(gfx_create_buffer(SHOW_FIRE_WIDTH, SHOW_FIRE_HEIGHT));
    fbtest::BitmapPtr cut(gfx_map_bitmap_from_buffer(fire.get(), 0, 0, 480, 120));
    fbtest::BitmapPtr frame(gfx_create_buffer(w, h));
    std::unique_ptr<int32_t, decltype(&std::free)> colors(Fire_Effect_Generate_ColTable(255),
                                                          &std::free);
    gfx_clear_buffer(fire.get(), 255);
    for (int step = 0; step < show_step_named("pre-heat").value + 1; step++) {
        Fire_Effect_Math(fire.get(), 1);
    }
    Fire_Effect_Draw(frame.get(), cut.get(), colors.get());
    const auto* p = reinterpret_cast<const uint32_t*>(frame->pBitmap);
    return {p, p + static_cast<size_t>(w) * h};
}

// The tunnel's first two frames: all 0, then a single ring of size 400 (at most 200 blue
// points, none more than 99 pixels from (cx, cy + 24) in x or y).
void expect_tunnel_start(const fbtest::FrameCollector& f, const Timeline& t, int w, int h) {
    EXPECT_TRUE(all_words(f.frame(t.tunnel()), 0)) << "first tunnel frame";
    const auto& ring = f.frame(t.tunnel() + 1);
    const int cx = w / 2, cy = h / 2 + 24;
    size_t points = 0;
    for (size_t i = 0; i < ring.size(); i++) {
        if (ring[i] == 0)
            continue;
        points++;
        const int x = static_cast<int>(i % w), y = static_cast<int>(i / w);
        EXPECT_EQ(ring[i], 0xFF0000C0u) << "at " << x << "," << y;
        EXPECT_LE(std::abs(x - cx), 99) << "at " << x << "," << y;
        EXPECT_LE(std::abs(y - cy), 99) << "at " << x << "," << y;
    }
    EXPECT_GT(points, 0u);
    EXPECT_LE(points, 200u);
}

// True when the variable is set to anything but "" or "0", as the program reads its switches.
bool switched_on(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0' && std::string(v) != "0";
}

// Why this run of a golden test would only repeat the ordinary run, or null: the rerun with
// AVX2 dropped (FBDEMO_NO_AVX2) on a processor that has no AVX2 plays on SSE2 anyway.
const char* repeat_of_the_ordinary_run() {
    if (!switched_on("FBDEMO_NO_AVX2") || switched_on("FBDEMO_NO_SIMD")) {
        return nullptr;
    }
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string word;
    while (cpuinfo >> word) {
        if (word == "avx2") {
            return nullptr;
        }
    }
    return "this processor has no AVX2: the ordinary run already plays the show on SSE2";
}

// The golden record: one line per frame, "index hash", after comment lines. It is renewed
// only on purpose, with FBDEMO_UPDATE_GOLDEN=1 (see README.md), by the ordinary run: the test
// then writes the record and fails, so that a renewal is never taken for a check.
std::string golden_path(const std::string& name) {
    return FBDEMO_SOURCE_DIR "/tests/golden/" + name;
}

void check_golden(const std::string& name, const std::string& what,
                  const std::vector<uint64_t>& hashes, const Timeline& t) {
    const char* update = std::getenv("FBDEMO_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_FALSE(switched_on("FBDEMO_NO_SIMD") || switched_on("FBDEMO_NO_AVX2"))
            << "renew " << name << " from the ordinary run, with the vector code on";
        std::ofstream out(golden_path(name), std::ios::trunc);
        out << "# Frame hashes of the whole show, " << what << ", with the pictures of assets/.\n"
            << "# Renew only on purpose: FBDEMO_UPDATE_GOLDEN=1 ctest --preset release -R Golden\n";
        char line[40];
        for (size_t i = 0; i < hashes.size(); i++) {
            std::snprintf(line, sizeof line, "%04zu %016llx\n", i,
                          static_cast<unsigned long long>(hashes[i]));
            out << line;
        }
        ASSERT_TRUE(out.good()) << "cannot write " << golden_path(name);
        FAIL() << "golden record " << name << " renewed (" << hashes.size()
               << " frames): run again without FBDEMO_UPDATE_GOLDEN to check it";
    }
    std::ifstream in(golden_path(name));
    ASSERT_TRUE(in) << "no golden record " << golden_path(name)
                    << "; make it with FBDEMO_UPDATE_GOLDEN=1 ctest --preset release -R Golden";
    std::vector<uint64_t> golden;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        size_t index = 0;
        std::string hash;
        fields >> index >> hash;
        ASSERT_EQ(index, golden.size()) << "malformed golden record " << name;
        golden.push_back(std::stoull(hash, nullptr, 16));
    }
    for (size_t i = 0; i < std::min(golden.size(), hashes.size()); i++) {
        ASSERT_TRUE(hashes[i] == golden[i])
            << "frame " << i << " (" << t.scene_of(i) << ") differs from the golden record " << name
            << ": hash " << std::hex << hashes[i] << ", recorded " << golden[i];
    }
    ASSERT_EQ(hashes.size(), golden.size()) << "frame count differs from the golden record";
}

// The whole show at the default size, with both pictures.
TEST(Show, GoldenAt1680x1050WithTheFramesTheShowFixes) {
    if (const char* why = repeat_of_the_ordinary_run()) {
        GTEST_SKIP() << why;
    }
    constexpr int W = 1680, H = 1050;
    const Timeline t{{true, true}};
    DemoDir d;
    stage(d, {true, true, true});
    const size_t welcome_in_end = t.last("welcome-in"), fade_out_end = t.last("welcome-out");
    const size_t ending_in_end = t.last("ending-in");
    const auto s = run_show(d, {}, W, H,
                            {0, t.first("welcome-in"), welcome_in_end, fade_out_end, t.tunnel(),
                             t.tunnel() + 1, ending_in_end, t.total() - 1});
    expect_whole_show(s, d, {}, W, H, t);
    ASSERT_EQ(s.frames->count(), t.total());
    const auto& f = *s.frames;

    EXPECT_TRUE(all_words(f.frame(0), OPAQUE_BLACK)) << "the first frame is opaque black";
    EXPECT_TRUE(all_words(f.frame(t.first("welcome-in")), OPAQUE_BLACK))
        << "the welcome fade starts at black";
    EXPECT_EQ(f.frame(welcome_in_end), picture_frame(d, "Welcome.bmp", W, H))
        << "the welcome fade in ends on the picture";
    EXPECT_TRUE(all_words(f.frame(fade_out_end), OPAQUE_BLACK)) << "the fade out ends black";
    expect_tunnel_start(f, t, W, H);
    EXPECT_EQ(f.frame(ending_in_end), picture_frame(d, "Ending.bmp", W, H));
    EXPECT_TRUE(all_words(f.frame(t.total() - 1), OPAQUE_BLACK)) << "the show ends black";
    // The pauses, two seconds after each fade in.
    EXPECT_GE(s.seconds, 4.0);

    check_golden("show_1680x1050.txt", "1680 x 1050", f.hashes(), t);
}

// The whole show with both pictures at a size given with -D, against its golden record.
void expect_golden_at(int w, int h) {
    const Timeline t{{true, true}};
    DemoDir d;
    stage(d, {true, true, true});
    const std::vector<std::string> args = {"-D", std::to_string(w), std::to_string(h)};
    const auto s = run_show(d, args, w, h, {t.fire(), t.tunnel(), t.tunnel() + 1});
    expect_whole_show(s, d, args, w, h, t);
    ASSERT_EQ(s.frames->count(), t.total());
    EXPECT_EQ(s.frames->frame(t.fire()), first_fire_frame(w, h))
        << "the first fire frame follows the pre-heating steps";
    expect_tunnel_start(*s.frames, t, w, h);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    check_golden("show_" + size + ".txt", "-D " + args[1] + " " + args[2], s.frames->hashes(), t);
}

TEST(Show, GoldenAt800x600) {
    if (const char* why = repeat_of_the_ordinary_run()) {
        GTEST_SKIP() << why;
    }
    expect_golden_at(800, 600);
}

// The panel that small boards drive most often: the balls' wave (rows 236 to 566) reaches
// below its last row, and the tunnel's larger rings lie wholly off it.
TEST(Show, GoldenAt800x480) {
    if (const char* why = repeat_of_the_ordinary_run()) {
        GTEST_SKIP() << why;
    }
    expect_golden_at(800, 480);
}

// Shows with one or neither of the optional pictures, at other sizes; under the sanitizer
// build these runs also prove that nothing is written outside the frame at those sizes.
struct PartialShowCase {
    const char* name;
    Pictures pictures;
    int w, h;
    // Counted by hand, not from the plan: the frames of the run, and the first fire and
    // tunnel frames (from 0). A fade in is 14 frames, a fade out 8; the fire, the balls and
    // the burning out 930, the tunnel 500.
    size_t frames, fire, tunnel;
};

void PrintTo(const PartialShowCase& c, std::ostream* os) {
    *os << c.name;
}

class PartialShow : public testing::TestWithParam<PartialShowCase> {};

TEST_P(PartialShow, SkipsTheMissingFades) {
    const auto& c = GetParam();
    const Timeline t{{c.pictures.welcome, c.pictures.ending}};
    ASSERT_EQ(t.total(), c.frames);
    ASSERT_EQ(t.fire(), c.fire);
    ASSERT_EQ(t.tunnel(), c.tunnel);
    DemoDir d;
    stage(d, c.pictures);
    const std::vector<std::string> args = {"-D", std::to_string(c.w), std::to_string(c.h)};
    const auto s =
        run_show(d, args, c.w, c.h, {0, t.fire(), t.tunnel(), t.last("tunnel"), t.total() - 1});
    // The frame count holds the missing fades to their absence.
    expect_whole_show(s, d, args, c.w, c.h, t);
    ASSERT_EQ(s.frames->count(), t.total());
    EXPECT_TRUE(all_words(s.frames->frame(0), OPAQUE_BLACK));
    // Without the welcome picture the fire follows the black frame directly.
    EXPECT_EQ(s.frames->frame(t.fire()), first_fire_frame(c.w, c.h)) << "first fire frame";
    EXPECT_TRUE(all_words(s.frames->frame(t.tunnel()), 0)) << "first tunnel frame";
    const auto& tunnel_end = s.frames->frame(t.last("tunnel"));
    EXPECT_TRUE(std::all_of(tunnel_end.begin(), tunnel_end.end(), [](uint32_t v) {
        return v == 0 || v == 0xFF0000C0u;
    })) << "the last tunnel frame: rings on 0";
    if (c.pictures.ending) {
        EXPECT_TRUE(all_words(s.frames->frame(t.total() - 1), OPAQUE_BLACK))
            << "the ending fade out ends black";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PartialShow,
    testing::Values(
        PartialShowCase{"Neither1280x720", {false, false, true}, 1280, 720, 1431, 1, 931},
        PartialShowCase{"WelcomeOnly64x64", {true, false, true}, 64, 64, 1453, 23, 953},
        PartialShowCase{"EndingOnly640x480", {false, true, true}, 640, 480, 1453, 1, 931}),
    [](const testing::TestParamInfo<PartialShowCase>& info) { return info.param.name; });

// Standard output a pipe: each status line arrives when it is printed. The frame buffer is a
// FIFO: without a reader the show hangs opening it, with a reader that never reads it hangs
// on its first frame. Killed there, it has left every line it printed in the pipe.
TEST(Show, StatusLinesReachAPipeAsTheyArePrinted) {
    struct row {
        const char* what;
        bool reader;
        std::string last_line;
    };
    for (const row& c : {
             // Regression: fully buffered, a pipe once got none of these lines.
             row{"opening the frame buffer", false, "fopen /dev/tty1 [\033[32mPASS\033[0m]\n"},
             row{"presenting the first frame", true,
                 "Loading graphics [ \033[32mCOMPLETE\033[0m ]\n"},
         }) {
        DemoDir d;
        stage(d, {true, true, true});
        ASSERT_EQ(mkfifo(d.framebuffer().c_str(), 0600), 0);
        const int idle_reader =
            c.reader ? open(d.framebuffer().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const std::vector<std::string> args = {"-D", "800", "600"};
        const std::string whole = expected_output(d, args, 800, 600);
        const std::string expected = whole.substr(0, whole.find(c.last_line) + c.last_line.size());
        const auto r = fbtest::run_program_until(
            FBDEMO_BIN, args, d.dir.path(),
            {{"FRAMEBUFFER", d.framebuffer()}, {"FBDEMO_CONSOLE", d.console()}}, c.last_line, 60);
        if (idle_reader >= 0) {
            close(idle_reader);
        }
        EXPECT_EQ(r.signal, SIGKILL) << c.what;
        EXPECT_EQ(r.out, expected) << c.what;
    }
}

// A tile picture of 54 bytes whose header declares 23170 x 23170 pixels is refused before the
// loader sets anything aside: the show ends at once, and no process of this test ever grew
// beyond a few MiB (the refused picture alone would have been 2.1 GB, filled byte by byte).
TEST(Show, ATilePictureThatPromisesFarMoreThanItsFileEndsTheShowAtOnce) {
    DemoDir d;
    stage(d, {true, true, false});
    fbtest::write_file(d.dir.file("Tiles_1.bmp"), bmp_write_headers(23170, 23170));
    const auto s = run_show(d, {"-D", "64", "48"}, 64, 48);
    EXPECT_EQ(s.result.exit_code, 1);
    const std::string tail =
        "buffer size:     2147395600\nbmp size larger than the file\n"
        "Loading graphics [ \033[31mFAILED\033[0m ]\n";
    ASSERT_GE(s.result.out.size(), tail.size());
    EXPECT_EQ(s.result.out.substr(s.result.out.size() - tail.size()), tail) << s.result.out;
    EXPECT_EQ(s.frames->count(), 0u);
    rusage children{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 64 * 1024) << "KiB at the most, in the program or the emulator";
}

// Without the tile picture the show ends after the FAILED line, before a single frame.
TEST(Show, WithoutTilesEndsBeforeTheFirstFrame) {
    DemoDir d;
    stage(d, {true, true, false});
    const auto s = run_show(d, {}, 1680, 1050);
    EXPECT_EQ(s.result.exit_code, 1);
    EXPECT_EQ(s.result.err, "");
    EXPECT_EQ(s.result.out,
              fbtest::startup_lines(Prologue::Present) + fbtest::loading_lines(d.dir.path()));
    EXPECT_EQ(s.frames->count(), 0u);
    EXPECT_EQ(s.frames->partial_bytes(), 0u);
    EXPECT_EQ(fbtest::read_file(d.console()),
              fbtest::read_file(d.dir.file("Prologue.txt")) + fbtest::CONSOLE_RECONF);
}

// The frames that the contact sheet, the recordings and the watch tests sample, as the frame
// sink names them from the show's plan (--scenes, --plan), each held to what its scene must show: a
// picture's sample and the frame each pause leaves up are the picture at full brightness, the
// tunnel's is rings on black, every other a frame of fire; and each lies within its scene, whose
// frames are counted here by hand (from 1, in the show with both pictures: the black frame,
// 14 + 8 of each picture's fades, the fire 80, the balls 650, the burning out 200, the tunnel
// 500).
TEST(ShowPlan, EachSampleIsTheFrameItsSceneMustShow) {
    const struct {
        const char* name;
        int first, last;
    } scenes[] = {
        {"black frame", 1, 1},          {"welcome picture", 2, 23},     {"fire", 24, 103},
        {"fire with balls", 104, 753},  {"fire burning out", 754, 953}, {"tunnel", 954, 1453},
        {"ending picture", 1454, 1475},
    };
    const std::string sink = FBDEMO_BINARY_DIR "/fbdemo-sink";
    DemoDir d;
    stage(d, {true, true, true});
    const auto listed = fbtest::run_program(sink, {"--scenes"}, d.dir.path());
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    struct Sample {
        std::string scene;
        int frame;
    };
    std::vector<Sample> samples;
    std::istringstream lines(listed.out);
    size_t n = 0;
    for (std::string line; std::getline(lines, line); n++) {
        std::istringstream words(line);
        int first = 0, last = 0, sample = 0;
        std::string name;
        words >> first >> last >> sample >> std::ws;
        std::getline(words, name);
        ASSERT_LT(n, std::size(scenes)) << line;
        EXPECT_EQ(name, scenes[n].name) << line;
        EXPECT_EQ(first, scenes[n].first) << line;
        EXPECT_EQ(last, scenes[n].last) << line;
        // Every scene but the black frame has a sample, within the scene.
        if (n == 0) {
            EXPECT_EQ(sample, 0) << line;
            continue;
        }
        EXPECT_GE(sample, scenes[n].first) << line;
        EXPECT_LE(sample, scenes[n].last) << line;
        samples.push_back({name, sample});
    }
    EXPECT_EQ(n, std::size(scenes));
    // The frames that the pauses leave up and the steps' samples, from the plan as the sink
    // prints it: a pause presents nothing, and its last frame is the one before it.
    const auto plan = fbtest::run_program(sink, {"--plan"}, d.dir.path());
    ASSERT_EQ(plan.exit_code, 0) << plan.err;
    std::vector<Sample> pauses, steps;
    std::istringstream plan_lines(plan.out);
    for (std::string line; std::getline(plan_lines, line);) {
        std::istringstream words(line);
        std::string key, picture, scene;
        int first = 0, last = 0, sample = 0, seconds = 0;
        words >> key >> first >> last >> sample >> seconds >> picture >> std::ws;
        std::getline(words, scene);
        if (seconds > 0) {
            pauses.push_back({scene, last});
        }
        // The steps' own samples, which the watch tests save (plan_sample KEY).
        if (sample > 0) {
            EXPECT_GE(sample, first) << line;
            EXPECT_LE(sample, last) << line;
            steps.push_back({scene, sample});
        }
    }
    EXPECT_EQ(pauses.size(), 2u) << plan.out;
    EXPECT_EQ(steps.size(), samples.size()) << plan.out;

    constexpr int W = 64, H = 48;
    std::set<size_t> keep;
    for (const auto* list : {&samples, &pauses, &steps}) {
        for (const Sample& s : *list) {
            keep.insert(static_cast<size_t>(s.frame - 1));
        }
    }
    const auto s = run_show(d, {"-D", "64", "48"}, W, H, keep);
    ASSERT_EQ(s.result.exit_code, 0) << s.result.err;
    ASSERT_EQ(s.frames->count(), 1475u);
    const std::vector<uint32_t> welcome = picture_frame(d, "Welcome.bmp", W, H);
    const std::vector<uint32_t> ending = picture_frame(d, "Ending.bmp", W, H);
    const auto shows = [&](const Sample& sample) {
        SCOPED_TRACE(sample.scene + ", frame " + std::to_string(sample.frame));
        const std::vector<uint32_t>& f = s.frames->frame(static_cast<size_t>(sample.frame - 1));
        if (sample.scene == "welcome picture" || sample.scene == "ending picture") {
            EXPECT_TRUE(f == (sample.scene == "welcome picture" ? welcome : ending))
                << "the picture at full brightness";
        } else if (sample.scene == "tunnel") {
            EXPECT_FALSE(all_words(f, 0)) << "rings";
            EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint32_t v) {
                return v == 0 || v == 0xFF0000C0u;
            })) << "rings on black";
        } else {
            EXPECT_FALSE(all_words(f, OPAQUE_BLACK)) << "fire";
            EXPECT_FALSE(std::all_of(f.begin(), f.end(), [](uint32_t v) {
                return v == 0 || v == 0xFF0000C0u;
            })) << "fire, not the tunnel";
        }
    };
    for (const auto* list : {&samples, &pauses, &steps}) {
        for (const Sample& sample : *list) {
            shows(sample);
        }
    }
}

}  // namespace
