// The display test program run as a user would: its device a FIFO read by the test, its
// console a file, its standard input one character (or closed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fbdemo_output.h"
#include "fire_filter.h"
#include "frames.h"
#include "gfx_lib.h"
#include "gfx_test.h"
#include "test_support.h"

extern char** environ;

namespace {

constexpr size_t FRAME_WORDS = 1680 * 1050;
constexpr size_t FRAME_BYTES = FRAME_WORDS * 4;
constexpr size_t FRAMES = 5014;  // 11 gradients, 1 black, 5001 fire, the last fire again

// Walks the program's standard output against the texts it must print, in order.
class Script {
  public:
    explicit Script(const std::string& s) : s_(s) {}
    bool lit(const std::string& t) {
        if (s_.compare(pos_, t.size(), t) != 0) {
            return fail("\"" + t + "\"");
        }
        pos_ += t.size();
        return true;
    }
    // A decimal number (with an optional minus sign).
    bool num(long* value = nullptr) {
        size_t end = pos_;
        if (end < s_.size() && s_[end] == '-')
            end++;
        while (end < s_.size() && s_[end] >= '0' && s_[end] <= '9')
            end++;
        if (end == pos_ || (end == pos_ + 1 && s_[pos_] == '-')) {
            return fail("a number");
        }
        if (value != nullptr)
            *value = std::strtol(s_.c_str() + pos_, nullptr, 10);
        pos_ = end;
        return true;
    }
    // An address as %p prints it, then the text `next`. The address's end is where `next`
    // begins (the "b" of "buffer" would pass for a hex digit).
    bool pointer_then(const std::string& next) {
        if (!lit("0x"))
            return false;
        for (size_t k = pos_; k < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[k]));
             k++) {
            if (s_.compare(k + 1, next.size(), next) == 0) {
                pos_ = k + 1 + next.size();
                return true;
            }
        }
        return fail("an address and \"" + next + "\"");
    }
    bool at(const std::string& t) const { return s_.compare(pos_, t.size(), t) == 0; }
    bool end() { return pos_ == s_.size() || fail("the end"); }
    const std::string& error() const { return error_; }

  private:
    bool fail(const std::string& want) {
        if (error_.empty()) {
            error_ = "expected " + want + " at byte " + std::to_string(pos_) + ", found \"" +
                     s_.substr(pos_, 60) + "\"";
        }
        return false;
    }
    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

// One rate report: "fps: N" with N > 0, or "fps 10 frame in ms: M" with M <= 0.
bool rate_line(Script& sc) {
    long v = 0;
    if (sc.at("fps: "))
        return sc.lit("fps: ") && sc.num(&v) && v > 0 && sc.lit("\n");
    return sc.lit("fps 10 frame in ms: ") && sc.num(&v) && v <= 0 && sc.lit("\n");
}

bool update_line(Script& sc, bool debug) {
    return !debug || (sc.lit("buffer update time (ms): ") && sc.num() && sc.lit("\n"));
}

// Everything the program prints up to the wait for the key (the timing lines only with
// debug), then, when `ended`, "\nexiting: 5" as the very last text.
::testing::AssertionResult expect_output(const std::string& out, bool debug, bool ended) {
    Script sc(out);
    bool ok = sc.lit("Testi\nSize of int = 4\nFrame buffer at ") &&
              sc.pointer_then("\nReconf display: Complete\n") &&
              sc.lit("Open diplay /dev/fb0:\rOpen diplay /dev/fb0: Coplete\n");
    for (int pass = 0; ok && pass < 11; pass++)
        ok = update_line(sc, debug);
    ok = ok && sc.lit("\nGoing to next state: 2Raw buffer ");
    if (debug) {
        ok = ok && sc.pointer_then("buffer update time (ms): ") && sc.num() && sc.lit("\n") &&
             sc.lit("\nGoing to next state: 3");
    } else {
        ok = ok && sc.pointer_then("\nGoing to next state: 3");
    }
    ok = ok && rate_line(sc);
    int rates = 1;
    for (int pass = 1; ok && pass <= 5001; pass++) {
        if (debug) {
            ok = sc.lit("Math time (ms): ") && sc.num() && sc.lit("\nDraw time (ms): ") &&
                 sc.num() && sc.lit("\nPrint time (ms): ") && sc.num() && sc.lit("\n");
        }
        ok = ok && update_line(sc, debug);
        if (ok && pass % 10 == 0) {
            ok = rate_line(sc);
            rates++;
        }
    }
    ok = ok && sc.lit("\nGoing to next state: 4") && update_line(sc, debug);
    if (ended)
        ok = ok && sc.lit("\nexiting: 5");
    ok = ok && sc.end();
    if (!ok)
        return ::testing::AssertionFailure() << sc.error();
    if (rates != 501)
        return ::testing::AssertionFailure() << rates << " rate reports";
    return ::testing::AssertionSuccess();
}

// The fire the program must show after `steps` steps: an 840 x 262 field, all cold at the
// start, with new fuel every step from the C library's unseeded generator, each cell drawn
// two pixels wide into rows 786 to 1047 of a black screen.
std::vector<int32_t> expected_fire_frame(int steps) {
    std::vector<int32_t> cells(840 * 1050, 255);
    std::vector<int32_t> screen(FRAME_WORDS, 0);
    bitmap field{cells.data(), 840, 262, 840, -1, 0, 0};
    bitmap area{screen.data() + 786 * 1680, 1680, 262, 1680, -1, 0, 0};
    int32_t* colors = Fire_Effect_Generate_ColTable(255);
    std::srand(1);  // the sequence of a generator that was never seeded
    for (int i = 0; i < steps; i++)
        Fire_Effect_Math(&field, 1);
    Fire_Effect_Draw(&area, &field, colors);
    std::free(colors);
    return screen;
}

// The frames kept whole by the reader: the first and the last gradient, the black frame, the
// first fire frame and the last two frames.
const std::set<size_t> KEPT = {0, 10, 11, 12, FRAMES - 2, FRAMES - 1};

void expect_frames(const fbtest::FrameCollector& frames) {
    ASSERT_EQ(frames.count(), FRAMES);
    ASSERT_EQ(frames.partial_bytes(), 0u);
    auto same = [](const std::vector<uint32_t>& got, const std::vector<int32_t>& want) {
        return std::memcmp(got.data(), want.data(), FRAME_BYTES) == 0;
    };
    std::vector<int32_t> gradient(FRAME_WORDS);
    Test_Screen(gradient.data(), 1680, 1050);
    EXPECT_TRUE(same(frames.frame(0), gradient));
    EXPECT_TRUE(same(frames.frame(10), gradient));
    EXPECT_TRUE(same(frames.frame(11), std::vector<int32_t>(FRAME_WORDS, 0)));
    EXPECT_TRUE(same(frames.frame(12), expected_fire_frame(1)));
    const std::vector<int32_t> last_fire = expected_fire_frame(5001);
    EXPECT_TRUE(same(frames.frame(FRAMES - 2), last_fire));
    EXPECT_EQ(frames.frame(FRAMES - 1), frames.frame(FRAMES - 2))
        << "state 4 shows the last fire once more";
    // The fire burns: bright cells near the bottom of its rows.
    EXPECT_TRUE(std::any_of(last_fire.begin() + 1000 * 1680, last_fire.begin() + 1048 * 1680,
                            [](int32_t p) { return (p & 0xFF0000) == 0xFF0000; }));
}

struct Child {
    pid_t pid = -1;
    int status = 0;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    bool running() {
        if (pid <= 0)
            return false;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }
};

std::vector<std::string> environment_with(const fbtest::Env& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; e++) {
        bool replaced = false;
        for (const auto& [name, value] : extra) {
            replaced = replaced || std::strncmp(*e, (name + "=").c_str(), name.size() + 1) == 0;
        }
        if (!replaced)
            env.emplace_back(*e);
    }
    for (const auto& [name, value] : extra)
        env.push_back(name + "=" + value);
    return env;
}

TEST(DisplayTestProgram, WaitsForTheKeyAfterItsLastFrame) {
    fbtest::TempDir dir;
    fbtest::FifoFrameReader fifo(dir.file("fb"), FRAME_BYTES, KEPT);
    const std::string out_path = dir.file("stdout");

    // Two arguments: no timing lines even though the first is "-debug".
    // In a cross build the program runs through the emulator.
    std::vector<std::string> args = fbtest::emulator_prefix();
    for (const char* a : {FBDEMO_DISPLAY_TEST_BIN, "-debug", "again"})
        args.emplace_back(a);
    std::vector<std::string> env =
        environment_with({{"FRAMEBUFFER", dir.file("fb")}, {"FBDEMO_CONSOLE", dir.file("tty")}});
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    for (auto& e : env)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int key[2];
    ASSERT_EQ(pipe(key), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, key[0], 0);
    posix_spawn_file_actions_addclose(&actions, key[1]);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
    Child child;
    ASSERT_EQ(posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(key[0]);

    // Everything up to the last state change is printed before the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(12);
    std::string out;
    while (child.running() && std::chrono::steady_clock::now() < deadline) {
        out = fbtest::read_file(out_path);
        if (out.find("\nGoing to next state: 4") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(expect_output(out, false, false));
    // Then nothing happens until the key comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(child.running());
    EXPECT_EQ(fbtest::read_file(out_path), out);

    ASSERT_EQ(write(key[1], "k", 1), 1);
    close(key[1]);
    while (child.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(child.running());
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    const fbtest::FrameCollector& frames = fifo.finish();
    EXPECT_TRUE(expect_output(fbtest::read_file(out_path), false, true));
    EXPECT_EQ(fbtest::read_file(dir.file("tty")), fbtest::CONSOLE_RECONF);
    expect_frames(frames);
}

// With "-debug" every pass prints its timing lines. Standard input closed without a
// character ends the wait as a key would.
TEST(DisplayTestProgram, DebugPrintsTheTimingLinesAndEndOfInputEndsTheWait) {
    fbtest::TempDir dir;
    fbtest::FifoFrameReader fifo(dir.file("fb"), FRAME_BYTES, KEPT);
    const auto r = fbtest::run_program(
        FBDEMO_DISPLAY_TEST_BIN, {"-debug"}, dir.path(),
        {{"FRAMEBUFFER", dir.file("fb")}, {"FBDEMO_CONSOLE", dir.file("tty")}}, "");
    const fbtest::FrameCollector& frames = fifo.finish();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(expect_output(r.out, true, true));
    EXPECT_EQ(fbtest::read_file(dir.file("tty")), fbtest::CONSOLE_RECONF);
    expect_frames(frames);
}

// Standard output a pipe: the lines arrive as they are printed. The frame buffer is a FIFO
// without a reader, so opening it hangs; killed there, the harness has left every whole line.
TEST(DisplayTestProgram, LinesReachAPipeAsTheyArePrinted) {
    fbtest::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fb").c_str(), 0600), 0);
    const auto r = fbtest::run_program_until(
        FBDEMO_DISPLAY_TEST_BIN, {}, dir.path(),
        {{"FRAMEBUFFER", dir.file("fb")}, {"FBDEMO_CONSOLE", dir.file("tty")}},
        "Reconf display: Complete\n", 60);
    EXPECT_EQ(r.signal, SIGKILL);
    Script sc(r.out);
    EXPECT_TRUE(sc.lit("Testi\nSize of int = 4\nFrame buffer at ") &&
                sc.pointer_then("\nReconf display: Complete\n") && sc.end())
        << sc.error();
}

TEST(DisplayTestProgram, EndsWhenTheDeviceCannotBeOpened) {
    fbtest::TempDir dir;
    const struct {
        std::string console;
        std::string reconf;
    } cases[] = {
        {dir.file("tty"), "Reconf display: Complete\n"},
        {dir.file("missing/tty"), ""},  // a console that cannot be opened is skipped
    };
    for (const auto& c : cases) {
        const auto r = fbtest::run_program(
            FBDEMO_DISPLAY_TEST_BIN, {}, dir.path(),
            {{"FRAMEBUFFER", dir.file("missing/fb")}, {"FBDEMO_CONSOLE", c.console}}, "k");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "");  // nothing on standard error, no leak report either
        Script sc(r.out);
        EXPECT_TRUE(
            sc.lit("Testi\nSize of int = 4\nFrame buffer at ") &&
            sc.pointer_then("\n" + c.reconf + "Open diplay /dev/fb0:\rCan't open /dev/fb0\n") &&
            sc.end())
            << sc.error();
    }
}

}  // namespace
