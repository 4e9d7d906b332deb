/*
 * Runs a program as a child process in a chosen directory and environment, feeds its standard
 * input and collects both outputs and the way it ended. The two public functions differ only in
 * what they pass to run, which prepares the words and the environment, spawns the child, serves
 * all pipes in one poll loop and finally reaps it. An ARM program gets the emulator's words in
 * front when the build defines an emulator. Running until a text appears uses the same loop, with
 * a kill added.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "test_support.h"

namespace fbtest {

// The words to put before an ARM program; empty when the build defines no emulator, so the program
// is then started directly.
std::vector<std::string> emulator_prefix() {
    std::vector<std::string> prefix;
#if defined(FBDEMO_EMULATOR)
    // The emulator command line, its words joined by '|' at configure time, or in
    // FBDEMO_TEST_EMULATOR (the runs on another processor model).
    const char* given = std::getenv("FBDEMO_TEST_EMULATOR");
    // An empty variable counts as unset and leaves the configured command in force.
    const std::string joined = given != nullptr && given[0] != '\0' ? given : FBDEMO_EMULATOR;
    size_t start = 0;
    while (start <= joined.size()) {
        // The last word has no bar after it: npos is cut down to the size, start then becomes size
        // + 1 and the loop ends. Empty words are dropped, so "a||b" gives "a" and "b".
        const size_t bar = std::min(joined.find('|', start), joined.size());
        if (bar > start) {
            prefix.push_back(joined.substr(start, bar - start));
        }
        start = bar + 1;
    }
#endif
    return prefix;
}

namespace {

// An ARM ELF executable (e_machine at offset 18: 40 for 32-bit ARM, 183 for arm64): such a
// program needs the emulator on another host; a host program (/bin/sh) runs as it is.
bool is_arm_program(const std::string& path) {
    unsigned char head[20] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    // A file too short for these 20 bytes, such as a tiny script, counts as a host program, just
    // like one that cannot be opened.
    if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head, "\177ELF", 4) != 0) {
        return false;
    }
    // Low byte first: 0xB7 0x00 gives 183.
    const int machine = head[18] | (head[19] << 8);
    return machine == 40 || machine == 183;
}

// The program's path as execvp would find it on PATH; the name itself when it is not there
// (the exec then fails and the child exits with 127).
std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t colon = std::min(dirs.find(':', start), dirs.size());
        // An empty entry means the current directory, as in a shell: "/bin::/usr/bin" tries
        // "/bin", "." and "/usr/bin" in turn.
        const std::string dir = colon > start ? dirs.substr(start, colon - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = colon + 1;
    }
    return name;
}

// An empty kill_once_printed lets the child run to its own end, and give_up_seconds then has no
// effect.
RunResult run(const std::string& bin, const std::vector<std::string>& args, const std::string& cwd,
              const Env& env, const std::string& stdin_data, const std::string& kill_once_printed,
              int give_up_seconds) {
    const std::vector<std::string> emulator =
        is_arm_program(bin) ? emulator_prefix() : std::vector<std::string>{};
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Everything the new program needs (its words, its environment) is made here, before it
    // is started.
    std::vector<std::string> words = emulator;
    words.push_back(bin);
    words.insert(words.end(), args.begin(), args.end());
    // posix_spawn does not search PATH, so an emulator given as a bare name has to be resolved
    // here.
    if (!emulator.empty() && words[0].find('/') == std::string::npos) {
        words[0] = find_on_path(words[0]);
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; e++) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Inherited variables that env names are left out and added anew below. An empty value is
        // not added, so it removes the variable for the child.
        const bool replaced =
            std::any_of(env.begin(), env.end(), [&](const auto& var) { return var.first == name; });
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    for (const auto& [name, value] : env) {
        if (!value.empty()) {
            environment.push_back(name + "=" + value);
        }
    }
    // These arrays point into the strings of words and environment, which must stay unchanged
    // until the spawn is done.
    std::vector<char*> argv, envp;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // posix_spawn, not fork: qemu's user mode crashes or hangs the child of a fork on some
    // kernels, while the spawn's vfork-like clone runs there as on the board.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The child must not keep the original pipe ends: holding the write end of its own input, it
    // would never see that input end. Numbers up to 2 are spared because they are its standard
    // streams by now.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
        if (fd > 2) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
    }
    // The change of directory comes before the exec, so a relative program path is looked up from
    // cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    // Built for another processor, the program runs through the emulator (argv[0]).
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        for (int fd :
             {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            close(fd);
        }
        // As a shell answers: 126 when the directory cannot be entered, 127 when the program
        // cannot be run.
        struct stat dir {};
        RunResult r;
        r.exit_code = stat(cwd.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) ? 126 : 127;
        return r;
    }
    // The child's ends are closed here too, since an open write end in this process would keep the
    // reads below from ever reaching end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A child may exit without reading all its input; the write then fails with EPIPE instead of
    // ending the test process. The setting stays in force after this call.
    signal(SIGPIPE, SIG_IGN);

    RunResult r;
    size_t written = 0;
    int in_fd = in_pipe[1];
    // With nothing to send, the child sees end of input at once.
    if (stdin_data.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    bool out_open = true, err_open = true;
    bool killed = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(give_up_seconds);
    char buf[65536];
    // The loop ends when both outputs reach end of file, not when the child exits, so a descendant
    // that still holds a pipe open prolongs it.
    while (out_open || err_open) {
        // Searches all the output so far, because the text may arrive split over two reads. Only
        // standard output counts, and a passed deadline kills as well.
        if (!kill_once_printed.empty() && !killed &&
            (r.out.find(kill_once_printed) != std::string::npos ||
             std::chrono::steady_clock::now() > give_up)) {
            kill(pid, SIGKILL);
            // The loop goes on after the kill to collect what is still in the pipes, and the flag
            // keeps the signal from being sent twice.
            killed = true;
        }
        // Only open descriptors are entered, packed from the front; an index of -1 marks a pipe
        // that is not polled in this round.
        pollfd fds[3];
        int n = 0;
        int out_i = -1, err_i = -1, in_i = -1;
        if (out_open) {
            fds[n] = {out_pipe[0], POLLIN, 0};
            out_i = n++;
        }
        if (err_open) {
            fds[n] = {err_pipe[0], POLLIN, 0};
            err_i = n++;
        }
        if (in_fd >= 0) {
            fds[n] = {in_fd, POLLOUT, 0};
            in_i = n++;
        }
        // While a kill is pending, poll wakes every 100 ms so that the deadline is noticed even if
        // the child prints nothing.
        if (poll(fds, n, kill_once_printed.empty() || killed ? -1 : 100) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Any event leads to a read, since a hang-up may come without POLLIN; the read then
        // returns 0 and closes this side.
        if (out_i >= 0 && fds[out_i].revents) {
            const ssize_t k = read(out_pipe[0], buf, sizeof buf);
            if (k <= 0)
                out_open = false;
            else
                r.out.append(buf, static_cast<size_t>(k));
        }
        if (err_i >= 0 && fds[err_i].revents) {
            const ssize_t k = read(err_pipe[0], buf, sizeof buf);
            if (k <= 0)
                err_open = false;
            else
                r.err.append(buf, static_cast<size_t>(k));
        }
        if (in_i >= 0 && fds[in_i].revents) {
            const ssize_t k =
                write(in_fd, stdin_data.data() + written, stdin_data.size() - written);
            if (k > 0)
                written += static_cast<size_t>(k);
            // Closing after the last byte is what tells the child that its input is over. A failed
            // write ends the feeding too.
            if (k <= 0 || written == stdin_data.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    // Still open when the child closed both outputs before taking all its input.
    if (in_fd >= 0)
        close(in_fd);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Sets either the exit code or the signal; the other field keeps its initial value.
    if (WIFEXITED(status)) {
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}

}  // namespace

RunResult run_program(const std::string& bin, const std::vector<std::string>& args,
                      const std::string& cwd, const Env& env, const std::string& stdin_data) {
    return run(bin, args, cwd, env, stdin_data, "", 0);
}

RunResult run_program_until(const std::string& bin, const std::vector<std::string>& args,
                            const std::string& cwd, const Env& env,
                            const std::string& kill_once_printed, int give_up_seconds) {
    // The child gets no input. If it ends before the text appears or time runs out, the result is
    // that of an ordinary run.
    return run(bin, args, cwd, env, "", kill_once_printed, give_up_seconds);
}

}  // namespace fbtest
