// fbdemo-launch: plays the fbdemo show once on the board's display (a KMS card's, else the
// frame buffer), at the panel's size. It is what fbdemo.service runs; fbdemo-launch(1) tells
// the whole of what it does.
//
// One straight run: the settings, the kernel's command line, the wait for a display, the
// output chosen from what fbdemo-fbmode reports, the show started and copied line by line,
// then the show's status. A stop (SIGTERM, SIGINT, SIGHUP) reaches whichever child is
// running, and the launcher ends only once that child has ended.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "size_word.h"
#include "tool_cli.h"

extern char** environ;

namespace {

constexpr const char* USAGE =
    "usage: fbdemo-launch   (plays the fbdemo show once; see fbdemo-launch(1))\n"
    "       fbdemo-launch --help | --version\n";

// The longest setting: one word of a command line at most (the kernel's MAX_ARG_STRLEN),
// so that whatever is accepted can reach the show. Paths are shorter still.
constexpr size_t MOST_SETTING_BYTES = 131071;
constexpr size_t MOST_PATH_BYTES = PATH_MAX - 1;
// The longest wait for the display, in seconds (an hour: well inside the unit's run time).
constexpr long MOST_WAIT_SECONDS = 3600;
constexpr long DEFAULT_WAIT_SECONDS = 30;
// What is read of the kernel's command line (the kernel's own is at most a few KiB).
constexpr size_t MOST_CMDLINE_BYTES = 65536;
// What is kept of fbdemo-fbmode's report, and how long it may take.
constexpr size_t MOST_REPORT_BYTES = 65536;
constexpr int TOOL_MOST_SECONDS = 30;
// After a stop is passed on, the child has this long to end before it is killed.
constexpr int STOP_GRACE_SECONDS = 5;
// A console that takes no byte for this long is left behind: the journal goes on alone.
constexpr int CONSOLE_MOST_MS = 1000;
// A journal line longer than this is cut into lines of this length.
constexpr size_t MOST_JOURNAL_LINE = 4096;
// The most of a setting quoted in a message.
constexpr size_t MOST_QUOTED_BYTES = 64;
// The show's frame size when its arguments set none.
constexpr int32_t SHOW_DEFAULT_WIDTH = 1680;
constexpr int32_t SHOW_DEFAULT_HEIGHT = 1050;

// Which package the README's table gives this processor, and what its programs need of it
// (the oldest processor they run on, named by the build's toolchain file).
#if defined(__aarch64__)
constexpr const char* PACKAGE = "arm64";
#elif defined(__arm__)
constexpr const char* PACKAGE = "armhf";
#elif defined(__x86_64__)
constexpr const char* PACKAGE = "amd64";
#else
constexpr const char* PACKAGE = "this";
#endif
constexpr const char* PACKAGE_NEEDS = FBDEMO_PROCESSOR_MINIMUM " at least";

// Writes all of text to fd; a file that fails takes no more of it.
void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Standard error may share its file with the console, which is written without
        // blocking: the journal's lines wait until it takes them.
        if (n < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n <= 0) {
            return;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
}

// A line on standard error (the journal, under the unit).
void say(const std::string& text) {
    write_all(STDERR_FILENO, std::string("fbdemo-launch: ") + text + "\n");
}

// A setting or a word as a message quotes it: control characters as '?', and a long one cut,
// with its length.
std::string quoted(std::string_view text) {
    std::string q = "\"";
    for (size_t i = 0; i < text.size() && i < MOST_QUOTED_BYTES; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        q += (c < 0x20 && c != '\t') || c == 0x7f ? '?' : static_cast<char>(c);
    }
    q += '"';
    if (text.size() > MOST_QUOTED_BYTES) {
        q.insert(q.size() - 1, "...");
        q += " (" + std::to_string(text.size()) + " characters)";
    }
    return q;
}

std::string signal_name(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev != nullptr ? std::string("SIG") + abbrev : std::to_string(sig);
}

std::string signal_words(int sig) {
    return "signal " + std::to_string(sig) + " (" + signal_name(sig) + ")";
}

// The line after a program that died of SIGILL: an instruction the processor does not have.
void say_processor() {
    say(std::string("this processor cannot run the programs of the fbdemo ") + PACKAGE +
        " package, which need " + PACKAGE_NEEDS +
        "; no fbdemo package runs on a processor older than ARMv6 with VFPv2. Install the "
        "package of the board's system, as dpkg --print-architecture names it (README: "
        "\"Which package for which processor\")");
}

// ---- Signals: a stop is noted on a pipe, so that every wait below sees it at once. ----

int signal_pipe[2] = {-1, -1};

void on_signal(int sig) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = write(signal_pipe[1], &byte, 1);
    errno = saved;
}

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

void catch_signals() {
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        tool_die(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : STOP_SIGNALS) {
        sigaction(sig, &sa, nullptr);
    }
    sigaction(SIGCHLD, &sa, nullptr);
    // A console or journal that went away answers EPIPE, never ends the launcher.
    signal(SIGPIPE, SIG_IGN);
}

// The signals noted since the last call: the first stop among them, or 0. A SIGCHLD is only
// a reason to look at the children again.
int stop_requested = 0;

void take_signals() {
    unsigned char buf[64];
    ssize_t n = 0;
    while ((n = read(signal_pipe[0], buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != SIGCHLD && stop_requested == 0) {
                stop_requested = buf[i];
            }
        }
    }
}

// Waits up to timeout_ms (or for ever, -1) for one of fds to be readable or a signal.
void wait_for(std::vector<pollfd>& fds, int timeout_ms) {
    fds.push_back({signal_pipe[0], POLLIN, 0});
    poll(fds.data(), fds.size(), timeout_ms);
    fds.pop_back();
    take_signals();
}

// ---- Standard file descriptors: a closed one is held by /dev/null, so that no pipe the
// launcher makes takes its number. ----

bool hold_standard_fds(bool* console_closed) {
    *console_closed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0) {
            continue;
        }
        if (fd == STDOUT_FILENO) {
            *console_closed = true;
        }
        const int held = open("/dev/null", O_RDWR);
        if (held != fd) {
            return false;
        }
    }
    return true;
}

// ---- Settings ----

// Where the show may play: a KMS card with a display connected when there is one, else the
// frame buffer (auto), or only one of them.
enum class Choice { automatic, kms, fbdev };

struct Settings {
    std::string framebuffer = "/dev/fb0";
    std::string bindir;
    std::string datadir;
    long wait = DEFAULT_WAIT_SECONDS;
    std::string cmdline = "/proc/cmdline";
    std::optional<std::string> args;  // FBDEMO_ARGS as given (unset: none)
    Choice choice = Choice::automatic;
    std::string pace = "display";  // FBDEMO_PACE as given, even empty; display when unset
};

// A setting that counts even when empty: unset gives none; longer than `most` is refused.
std::optional<std::string> setting_as_given(const char* name, size_t most) {
    const char* v = std::getenv(name);
    if (v == nullptr) {
        return std::nullopt;
    }
    const size_t length = std::strlen(v);
    if (length > most) {
        tool_die(std::string(name) + " is " + std::to_string(length) +
                 " bytes long, more than the " + std::to_string(most) +
                 " that this setting may have");
    }
    return std::string(v);
}

// A setting of the environment: unset or empty gives none; longer than `most` is refused.
std::optional<std::string> setting(const char* name, size_t most) {
    std::optional<std::string> v = setting_as_given(name, most);
    if (v && v->empty()) {
        return std::nullopt;
    }
    return v;
}

// The directory of this program: the other programs of the package lie beside it, and the
// pictures in ../share/fbdemo, wherever the package was installed.
std::string own_directory() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
        tool_die(std::string("cannot find its own directory (/proc/self/exe): ") +
                 std::strerror(errno) + "; set FBDEMO_BINDIR");
    }
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

Settings read_settings() {
    Settings s;
    if (auto v = setting("FRAMEBUFFER", MOST_PATH_BYTES)) {
        s.framebuffer = *v;
    }
    if (auto v = setting("FBDEMO_CMDLINE", MOST_PATH_BYTES)) {
        s.cmdline = *v;
    }
    if (auto v = setting("FBDEMO_WAIT", MOST_SETTING_BYTES)) {
        const auto wait = tool_whole_number(v->c_str(), 0, MOST_WAIT_SECONDS);
        if (!wait) {
            tool_die("FBDEMO_WAIT is " + quoted(*v) +
                     "; it must be a number of seconds from 0 to " +
                     std::to_string(MOST_WAIT_SECONDS));
        }
        s.wait = *wait;
    }
    const std::optional<std::string> bindir = setting("FBDEMO_BINDIR", MOST_PATH_BYTES);
    s.bindir = bindir ? *bindir : own_directory();
    if (auto v = setting("FBDEMO_DATADIR", MOST_PATH_BYTES)) {
        s.datadir = *v;
    } else {
        const std::string prefix =
            s.bindir.ends_with("/bin") ? s.bindir.substr(0, s.bindir.size() - 4) : s.bindir + "/..";
        s.datadir = prefix + "/share/fbdemo";
    }
    s.args = setting_as_given("FBDEMO_ARGS", MOST_SETTING_BYTES);
    if (auto v = setting("FBDEMO_OUTPUT", MOST_SETTING_BYTES)) {
        if (*v == "kms") {
            s.choice = Choice::kms;
        } else if (*v == "fbdev") {
            s.choice = Choice::fbdev;
        } else if (*v != "auto") {
            tool_die("FBDEMO_OUTPUT is " + quoted(*v) + "; it must be auto, kms or fbdev");
        }
    }
    // The show reads the pace; an empty one reaches it as it is.
    if (auto v = setting_as_given("FBDEMO_PACE", MOST_SETTING_BYTES)) {
        s.pace = *v;
    }
    return s;
}

// The words of a text split at blanks (space, tab, newline), never expanded.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
            ++i;
        }
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n') {
            ++i;
        }
        if (i > start) {
            w.emplace_back(text.substr(start, i - start));
        }
    }
    return w;
}

// The owner's way to keep the show off for one boot, from the boot loader's prompt. Only a
// regular file is read (the kernel's /proc/cmdline is one): a FIFO in its place would hold
// the boot.
bool show_is_off(const Settings& s) {
    const int fd = open(s.cmdline.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;  // no command line to read: nothing asks for the show to be off
    }
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        tool_die("FBDEMO_CMDLINE names " + quoted(s.cmdline) +
                 ", which is not a regular file (a FIFO or a device would hold the start); "
                 "it is not read");
    }
    std::string text(MOST_CMDLINE_BYTES, '\0');
    size_t got = 0;
    ssize_t n = 0;
    while (got < text.size() && (n = read(fd, text.data() + got, text.size() - got)) != 0) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(got);
    for (const std::string& w : words(text)) {
        if (w == "fbdemo.enable=0") {
            return true;
        }
    }
    return false;
}

// Ends the launcher after a stop that came while nothing was running.
[[noreturn]] void stopped_while(const std::string& doing) {
    say("stopped by " + signal_words(stop_requested) + " while " + doing +
        "; the show was not started");
    std::exit(128 + stop_requested);
}

// ---- Children ----

struct ChildEnd {
    int status = 0;       // the exit status, when it exited
    int signal = 0;       // the signal that ended it, or 0
    bool killed = false;  // killed by the launcher after a stop it did not heed in time
};

// Where a child's output goes as it comes.
struct OutputSink {
    virtual void take(std::string_view bytes) = 0;
    virtual ~OutputSink() = default;
};

// The environment of a child: the launcher's own, less the names in `drop`, plus `add`.
std::vector<std::string> child_environment(const std::vector<std::string>& drop,
                                           const std::vector<std::string>& add) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        bool dropped = false;
        for (const std::string& name : drop) {
            dropped = dropped || entry.starts_with(name + "=");
        }
        if (!dropped) {
            env.emplace_back(entry);
        }
    }
    env.insert(env.end(), add.begin(), add.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) {
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

// Starts argv[0] with its standard output and error on a pipe whose bytes go to `sink`,
// passes a stop on to it, and waits until it has ended and its output is read. The child
// gets the stop signals, SIGCHLD and SIGPIPE at their defaults and nothing blocked. A child
// that outlives most_seconds, or a stop's grace, is killed. Returns nothing when it could not
// be started (errno says why).
std::optional<ChildEnd> run_child(std::vector<std::string> argv, std::vector<std::string> env,
                                  OutputSink& sink, int most_seconds) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD, SIGPIPE}) {
        sigaddset(&defaults, sig);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const int error = posix_spawn(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    if (error != 0) {
        close(out[0]);
        errno = error;
        return std::nullopt;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);

    ChildEnd end;
    bool reaped = false;
    bool open = true;
    int passed_on = 0;
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    time_t kill_at = most_seconds > 0 ? start.tv_sec + most_seconds : 0;
    while (!reaped || open) {
        std::vector<pollfd> fds;
        if (open) {
            fds.push_back({out[0], POLLIN, 0});
        }
        // Once the child has ended, what is left in the pipe is read; a grandchild that
        // keeps it open is not waited for.
        wait_for(fds, reaped ? 100 : 1000);
        if (open) {
            char buf[4096];
            ssize_t n = 0;
            while ((n = read(out[0], buf, sizeof buf)) > 0) {
                sink.take(std::string_view(buf, static_cast<size_t>(n)));
            }
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR) ||
                (reaped && fds[0].revents == 0)) {
                open = false;
            }
        }
        if (!reaped && stop_requested != 0 && passed_on == 0) {
            passed_on = stop_requested;
            kill(pid, passed_on);
            timespec now = {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (kill_at == 0 || now.tv_sec + STOP_GRACE_SECONDS < kill_at) {
                kill_at = now.tv_sec + STOP_GRACE_SECONDS;
            }
        }
        if (!reaped) {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                reaped = true;
                if (WIFEXITED(status)) {
                    end.status = WEXITSTATUS(status);
                } else if (WIFSIGNALED(status)) {
                    end.signal = WTERMSIG(status);
                }
            } else if (kill_at != 0) {
                timespec now = {};
                clock_gettime(CLOCK_MONOTONIC, &now);
                if (now.tv_sec >= kill_at && !end.killed) {
                    kill(pid, SIGKILL);
                    end.killed = true;
                }
            }
        }
    }
    close(out[0]);
    return end;
}

// ---- The output: the mode and the presenter ----

// Keeps a child's report, bounded.
struct ReportSink : OutputSink {
    std::string text;
    void take(std::string_view bytes) override {
        text.append(bytes.substr(0, MOST_REPORT_BYTES - std::min(MOST_REPORT_BYTES, text.size())));
    }
};

struct Output {
    int32_t width = 0;
    int32_t height = 0;
    bool presenter = false;  // the mode is not the frames' own: FBDEMO_PANEL=device
    std::string kms;         // kms:CARD:CONNECTOR for the show's FBDEMO_OUTPUT; empty: fbdev
    // Through the presenter or a KMS card a smaller show plays in the top-left corner.
    bool shows_smaller() const { return presenter || !kms.empty(); }
};

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> l;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        l.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return l;
}

// A report's lines to the journal as they are.
void journal_report(const std::string& report) {
    if (!report.empty()) {
        write_all(STDERR_FILENO, report);
        if (!report.ends_with('\n')) {
            write_all(STDERR_FILENO, "\n");
        }
    }
}

// How a tool ended when a signal ended it, killed by the launcher after its time or not.
std::string tool_ended_by(const ChildEnd& end) {
    return signal_words(end.signal) +
           (end.killed ? " after " + std::to_string(TOOL_MOST_SECONDS) + " seconds" : "");
}

// The size of a line "fbdemo -D W H" of a report, each a whole number alone (no sign, no
// blank, nothing after the height), into *o; false for any other line.
bool read_show_size(std::string_view line, Output* o) {
    constexpr std::string_view COMMAND = "fbdemo -D ";
    if (!line.starts_with(COMMAND)) {
        return false;
    }
    line.remove_prefix(COMMAND.size());
    const size_t blank = std::min(line.find(' '), line.size());
    const std::string w(line.substr(0, blank));
    const std::string h(line.substr(std::min(blank + 1, line.size())));
    const auto width = tool_whole_number(w.c_str(), 1, INT32_MAX);
    const auto height = tool_whole_number(h.c_str(), 1, INT32_MAX);
    if (!width || !height) {
        return false;
    }
    o->width = static_cast<int32_t>(*width);
    o->height = static_cast<int32_t>(*height);
    return true;
}

// The size and the presenter from the last line of the report that names them:
// "fbdemo -D W H" or "FBDEMO_PANEL=device fbdemo -D W H".
std::optional<Output> output_from_report(const std::string& report) {
    std::optional<Output> found;
    for (std::string_view line : lines(report)) {
        Output o;
        constexpr std::string_view PANEL = "FBDEMO_PANEL=device ";
        if (line.starts_with(PANEL)) {
            o.presenter = true;
            line.remove_prefix(PANEL.size());
        }
        if (read_show_size(line, &o)) {
            found = o;
        }
    }
    return found;
}

// ---- The display: a KMS card's or the frame buffer ----

// The KMS output from the line "FBDEMO_OUTPUT=kms:CARD:CONNECTOR fbdemo -D W H" of
// fbdemo-fbmode --kms; a report without it is no KMS display.
std::optional<Output> kms_from_report(const std::string& report) {
    constexpr std::string_view SETTING = "FBDEMO_OUTPUT=";
    for (std::string_view line : lines(report)) {
        if (!line.starts_with(SETTING) || !line.substr(SETTING.size()).starts_with("kms:")) {
            continue;
        }
        line.remove_prefix(SETTING.size());
        Output o;
        o.kms = std::string(line.substr(0, line.find(' ')));
        line.remove_prefix(o.kms.size());
        if (line.starts_with(' ') && read_show_size(line.substr(1), &o)) {
            return o;
        }
    }
    return std::nullopt;
}

// One look for a KMS card with a display connected: fbdemo-fbmode --kms names the card's
// connector and preferred mode (status 0), says that no card has a display connected (2), or
// why a card cannot be used (1).
struct KmsLook {
    std::string report;
    std::optional<ChildEnd> end;  // none: fbdemo-fbmode could not be started
    std::string not_started;      // why it could not
    std::optional<Output> display;
};

KmsLook look_for_kms(const Settings& s) {
    const std::string tool = s.bindir + "/fbdemo-fbmode";
    ReportSink report;
    KmsLook look;
    look.end = run_child({tool, "--kms"}, child_environment({}, {}), report, TOOL_MOST_SECONDS);
    if (!look.end) {
        look.not_started = "cannot start " + tool + " --kms: " + std::strerror(errno);
    }
    look.report = std::move(report.text);
    if (look.end && look.end->signal == 0 && look.end->status == 0) {
        look.display = kms_from_report(look.report);
    }
    return look;
}

// Says what kept fbdemo-fbmode --kms from answering, if anything did.
bool say_look_failed(const KmsLook& look) {
    if (!look.end) {
        say(look.not_started);
        return true;
    }
    if (look.end->signal == 0) {
        return false;
    }
    say("fbdemo-fbmode --kms was ended by " + tool_ended_by(*look.end) +
        ", so no KMS card could be looked at");
    if (look.end->signal == SIGILL) {
        say_processor();
    }
    return true;
}

bool display_ready(const std::string& fb) {
    struct stat st = {};
    return stat(fb.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
           faccessat(AT_FDCWD, fb.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

// The display the wait found: a KMS card's, with fbdemo-fbmode's report, or (no kms) the
// frame buffer.
struct Found {
    std::optional<Output> kms;
    std::string report;
};

// Waits for a display, but not for ever: a KMS card with a display connected (looked at
// first) or the frame buffer, as FBDEMO_OUTPUT allows. Their drivers may load late, and a new
// device node is root's alone until udev gives it to the group video. Returns nothing when
// there is no display to play on (the show is skipped); ends the launcher when a display is
// there but cannot be used.
std::optional<Found> wait_for_display(const Settings& s) {
    const std::string& fb = s.framebuffer;
    const std::string waiting =
        "waiting for " + (s.choice == Choice::kms ? std::string("a KMS card's display") : fb);
    KmsLook look;
    bool failure_said = false;
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (s.choice != Choice::fbdev) {
            look = look_for_kms(s);
            if (stop_requested != 0) {
                stopped_while(waiting);
            }
            if (look.display) {
                return Found{look.display, look.report};
            }
            // With the frame buffer to fall back on, a look that fails is named once.
            if (s.choice == Choice::automatic && !failure_said) {
                failure_said = say_look_failed(look);
            }
        }
        if (s.choice != Choice::kms && display_ready(fb)) {
            return Found{};
        }
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long waited_ms =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited_ms >= s.wait * 1000) {
            break;
        }
        std::vector<pollfd> none;
        wait_for(none, static_cast<int>(std::min<long>(1000, s.wait * 1000 - waited_ms)));
        if (stop_requested != 0) {
            stopped_while(waiting);
        }
    }
    const std::string within = " within " + std::to_string(s.wait) + " seconds";
    if (s.choice == Choice::kms) {
        journal_report(look.report);
        if (!say_look_failed(look) && look.end->status == 2) {
            say("the show is skipped: no display (no KMS card had a display connected" + within +
                ")");
            return std::nullopt;
        }
        say("not starting the show: no KMS card can be used (see above)");
        std::exit(1);
    }
    struct stat st = {};
    if (stat(fb.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
        say(fb +
            " cannot be opened for reading and writing by the show's user (its owner and mode "
            "come from udev: the group video may write it)");
        say("fix: ls -l " + fb + " should show crw-rw---- root video; udevadm trigger " + fb +
            " sets it again");
        std::exit(1);
    }
    if (lstat(fb.c_str(), &st) == 0) {
        say(fb + " is not a character device (a file left where the device belongs?)");
        say("fix: remove it (rm " + fb + ") and load the display's driver, or boot again");
        std::exit(1);
    }
    say("the show is skipped: no display (" + fb + " did not appear" + within +
        (s.choice == Choice::automatic ? ", and no KMS card has a display connected" : "") + ")");
    return std::nullopt;
}

// Chooses how the frames reach the display. A KMS card's display is shown as
// fbdemo-fbmode --kms named it, at its mode's size. For the frame buffer, fbdemo-fbmode reads
// its mode and prints it, then the show's command for it (status 0), or each reason it cannot
// show the frames with a fix (status 2). Either report goes to the journal whole.
Output choose_output(const Settings& s, const Found& found) {
    if (found.kms) {
        journal_report(found.report);
        return *found.kms;
    }
    const std::string tool = s.bindir + "/fbdemo-fbmode";
    ReportSink report;
    const auto end =
        run_child({tool, s.framebuffer}, child_environment({}, {}), report, TOOL_MOST_SECONDS);
    if (!end) {
        say("not starting the show: cannot start " + tool + ": " + std::strerror(errno));
        std::exit(1);
    }
    journal_report(report.text);
    if (stop_requested != 0) {
        stopped_while("reading the mode of " + s.framebuffer);
    }
    if (end->signal != 0) {
        say("not starting the show: fbdemo-fbmode was ended by " + tool_ended_by(*end) +
            ", so the mode of " + s.framebuffer + " could not be read");
        if (end->signal == SIGILL) {
            say_processor();
        }
        std::exit(1);
    }
    if (end->status == 2) {
        say("not starting the show: " + s.framebuffer +
            " cannot show its frames (the reasons and fixes are above)");
        std::exit(1);
    }
    if (end->status != 0) {
        say("not starting the show: the mode of " + s.framebuffer +
            " could not be read (see above)");
        std::exit(1);
    }
    const std::optional<Output> o = output_from_report(report.text);
    if (!o) {
        say("fbdemo-fbmode named no size for " + s.framebuffer);
        std::exit(1);
    }
    return *o;
}

// ---- The show's arguments ----

std::string join(const std::vector<std::string>& w) {
    std::string text;
    for (const std::string& word : w) {
        text += (text.empty() ? "" : " ") + (word.size() > MOST_QUOTED_BYTES ? quoted(word) : word);
    }
    return text;
}

// The show's arguments: the panel's size, or FBDEMO_ARGS when the size it gives provably
// fits the panel (read as the show reads it). Ends the launcher with the reason otherwise.
std::vector<std::string> show_arguments(const Settings& s, const Output& o) {
    const std::string panel_w = std::to_string(o.width);
    const std::string panel_h = std::to_string(o.height);
    std::vector<std::string> args = words(s.args.value_or(""));
    if (args.empty()) {
        return {"-D", panel_w, panel_h};
    }
    const std::string given = "FBDEMO_ARGS=" + quoted(*s.args);
    const std::string fix = "fix: set FBDEMO_ARGS=\"-D " + panel_w + " " + panel_h +
                            "\" in /etc/default/fbdemo, or leave it empty for the panel's size";
    if (args.size() == 1) {
        say("not starting the show: " + given +
            " is a single word, and the show takes a single argument as a request for its "
            "usage line (-h, -help) or as a reason to end at once: it would draw nothing; " +
            fix);
        std::exit(1);
    }
    // The size the show will draw: it takes -D/-d W H as its only three arguments and ignores
    // any other list of more than one.
    int32_t w = SHOW_DEFAULT_WIDTH;
    int32_t h = SHOW_DEFAULT_HEIGHT;
    std::string asks =
        "is not \"-D W H\", so the show ignores it and draws its default frames of " +
        std::to_string(w) + " x " + std::to_string(h);
    std::string readings;
    if (args.size() == 3 && (args[0] == "-D" || args[0] == "-d")) {
        for (int i : {1, 2}) {
            int32_t& value = i == 1 ? w : h;
            const std::string& word = args[static_cast<size_t>(i)];
            if (!fbdemo_read_size(word.c_str(), &value)) {
                readings += ", " + quoted(word) + " is no number, so the default stays";
            } else if (std::to_string(value) != word) {
                readings += ", " + quoted(word) + " is " + std::to_string(value);
            }
        }
        asks = "asks for frames of " + std::to_string(w) + " x " + std::to_string(h);
        if (!readings.empty()) {
            asks += " (the show reads sizes as C's %i, a leading 0 octal, 0x hexadecimal: " +
                    readings.substr(2) + ")";
        }
    }
    std::string reasons;
    // Through the presenter or a KMS card a smaller show plays in the panel's top-left corner;
    // on the frame buffer's own layout the frame's width must be the line's.
    if (o.shows_smaller() && w > o.width) {
        reasons += "; the panel shows " + panel_w + " pixels across, fewer than the frame's " +
                   std::to_string(w);
    } else if (o.shows_smaller() && w < 1) {
        reasons += "; a frame needs at least one column";
    } else if (!o.shows_smaller() && w != o.width) {
        reasons += "; the lines of " + s.framebuffer + " hold " + panel_w + " pixels, so a frame " +
                   std::to_string(w) + " pixels wide would be scrambled";
    }
    if (h > o.height) {
        reasons +=
            "; the panel shows " + panel_h + " rows, fewer than the frame's " + std::to_string(h);
    }
    if (h < 1) {
        reasons += "; a frame needs at least one row";
    }
    if (!reasons.empty()) {
        say("not starting the show: " + given + " " + asks +
            ", which do not fit the panel: " + reasons.substr(2) + "; " + fix);
        std::exit(1);
    }
    if (!readings.empty()) {
        say(given + " " + asks);
    }
    return args;
}

// ---- The show ----

// The show's bytes: to the journal first, each line plain (no colour or other control codes;
// a carriage return ends a line too), then to the console as they are. The console is
// written without blocking: one that fails, or takes nothing for CONSOLE_MOST_MS, is left
// behind with a line in the journal, and the journal keeps every line.
class ShowCopy : public OutputSink {
  public:
    explicit ShowCopy(bool console_closed) {
        if (console_closed) {
            console_gone("is closed");
            return;
        }
        flags_ = fcntl(STDOUT_FILENO, F_GETFL);
        if (flags_ >= 0) {
            fcntl(STDOUT_FILENO, F_SETFL, flags_ | O_NONBLOCK);
        }
    }
    ~ShowCopy() override {
        if (flags_ >= 0) {
            fcntl(STDOUT_FILENO, F_SETFL, flags_);
        }
    }
    ShowCopy(const ShowCopy&) = delete;
    ShowCopy& operator=(const ShowCopy&) = delete;

    void take(std::string_view bytes) override {
        for (const char c : bytes) {
            journal_byte(static_cast<unsigned char>(c));
        }
        write_all(STDERR_FILENO, journal_);
        journal_.clear();
        console(bytes);
    }

    // The last line, when the show did not end it.
    void finish() {
        if (!line_.empty()) {
            end_line();
        }
        write_all(STDERR_FILENO, journal_);
        journal_.clear();
    }

  private:
    void end_line() {
        journal_ += line_;
        journal_ += '\n';
        line_.clear();
    }

    void journal_byte(unsigned char c) {
        const bool after_cr = after_cr_;
        after_cr_ = false;
        if (state_ == State::Escape) {
            state_ = State::Text;
            if (c == '[') {
                state_ = State::Sequence;
                return;
            }
        } else if (state_ == State::Sequence) {
            if ((c >= '0' && c <= '9') || c == ';' || c == '?') {
                return;
            }
            state_ = State::Text;
            if (c >= '@' && c <= '~') {
                return;
            }
        }
        if (c == '\n') {
            if (!after_cr) {
                end_line();
            }
        } else if (c == '\r') {
            end_line();
            after_cr_ = true;
        } else if (c == 0x1b) {
            state_ = State::Escape;
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            // Other control codes do not reach the journal.
        } else {
            line_ += static_cast<char>(c);
            if (line_.size() >= MOST_JOURNAL_LINE) {
                end_line();
            }
        }
    }

    void console_gone(const std::string& why) {
        console_ok_ = false;
        say("the console (standard output) " + why +
            "; the show's lines go on to the journal alone");
    }

    void console(std::string_view bytes) {
        while (console_ok_ && !bytes.empty()) {
            const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                pollfd p = {STDOUT_FILENO, POLLOUT, 0};
                if (poll(&p, 1, CONSOLE_MOST_MS) <= 0) {
                    console_gone("took nothing for " + std::to_string(CONSOLE_MOST_MS) + " ms");
                }
                continue;
            }
            console_gone(std::string("cannot be written: ") +
                         (n < 0 ? std::strerror(errno) : "it took no byte"));
        }
    }

    enum class State { Text, Escape, Sequence };
    State state_ = State::Text;
    bool after_cr_ = false;
    std::string line_;
    std::string journal_;
    bool console_ok_ = true;
    int flags_ = -1;
};

int play(const Settings& s, const Output& o, const std::vector<std::string>& args,
         bool console_closed) {
    // The pictures' directory is entered by its path alone: no option, no CDPATH.
    if (chdir(s.datadir.c_str()) != 0) {
        say("cannot enter " + s.datadir + ", where the pictures are: " + std::strerror(errno));
        return 1;
    }
    char cwd[PATH_MAX];
    std::vector<std::string> add;
    if (getcwd(cwd, sizeof cwd) != nullptr) {
        add.push_back(std::string("PWD=") + cwd);
    }
    // The output and the presenter are the launcher's choice alone, made from what it found.
    add.push_back("FBDEMO_OUTPUT=" + (o.kms.empty() ? std::string("fbdev") : o.kms));
    add.push_back("FBDEMO_PACE=" + s.pace);
    if (o.presenter) {
        add.emplace_back("FBDEMO_PANEL=device");
    }
    if (!o.kms.empty()) {
        say("starting: FBDEMO_OUTPUT=" + o.kms + " FBDEMO_PACE=" + join({s.pace}) + " fbdemo " +
            join(args) + " (in " + s.datadir + ")");
    } else {
        say(std::string("starting: ") + (o.presenter ? "FBDEMO_PANEL=device " : "") + "fbdemo " +
            join(args) + " (in " + s.datadir + ", on " + s.framebuffer + ")");
    }
    take_signals();
    if (stop_requested != 0) {
        stopped_while("choosing the show's size");
    }
    std::vector<std::string> argv = {s.bindir + "/fbdemo"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::optional<ChildEnd> end;
    {
        ShowCopy copy(console_closed);
        end = run_child(
            argv, child_environment({"FBDEMO_PANEL", "FBDEMO_OUTPUT", "FBDEMO_PACE", "PWD"}, add),
            copy, 0);
        copy.finish();
    }
    if (!end) {
        say("cannot start " + argv[0] + ": " + std::strerror(errno));
        return 1;
    }
    if (stop_requested != 0) {
        say("stopped by " + signal_words(stop_requested) + ": the show " +
            (end->killed ? "did not end within " + std::to_string(STOP_GRACE_SECONDS) +
                               " seconds and was killed"
                         : "was ended before its end"));
        return 128 + stop_requested;
    }
    if (end->signal != 0) {
        say("the show was ended by " + signal_words(end->signal) + " before its end");
        if (end->signal == SIGILL) {
            say_processor();
        }
        return 128 + end->signal;
    }
    if (end->status != 0) {
        say("the show failed with status " + std::to_string(end->status) +
            " (its last lines above say why)");
    }
    return end->status;
}

}  // namespace

int main(int argc, char** argv) {
    tool_name = "fbdemo-launch";
    tool_answer_help(argc, argv, USAGE);
    if (argc > 1) {
        tool_die(std::string("unknown argument ") + quoted(argv[1]) + " (fbdemo-launch --help)");
    }
    bool console_closed = false;
    if (!hold_standard_fds(&console_closed)) {
        return 1;
    }
    catch_signals();
    const Settings s = read_settings();
    if (show_is_off(s)) {
        say("the show is skipped: fbdemo.enable=0 is on the kernel's command line");
        return 0;
    }
    const std::optional<Found> found = wait_for_display(s);
    if (!found) {
        return 0;
    }
    const Output o = choose_output(s, *found);
    const std::vector<std::string> args = show_arguments(s, o);
    return play(s, o, args, console_closed);
}
