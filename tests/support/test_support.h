// Helpers shared by the tests.
#pragma once

#include <string>

namespace fbtest {

// A fresh directory under the system's temporary directory, removed with its content.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace fbtest

#include <utility>
#include <vector>

namespace fbtest {

struct RunResult {
    int exit_code = -1;  // the program's exit status, or -1 when it was killed by a signal
    int signal = 0;      // the signal that ended it, or 0
    std::string out;     // everything it wrote to standard output
    std::string err;     // everything it wrote to standard error
};

using Env = std::vector<std::pair<std::string, std::string>>;

// The words that go before a program's path to run it: empty for a native build, the
// emulator command line (qemu-arm -cpu cortex-a9 -L ...) for a cross build, or the one that
// FBDEMO_TEST_EMULATOR gives (its words joined by '|') where it is set.
std::vector<std::string> emulator_prefix();

// Runs a program as a user would: in directory cwd, with the environment of the tests plus
// the given variables (an empty value removes a variable), with stdin_data on its standard
// input (then end of file). In a cross build an ARM program runs through emulator_prefix().
// Blocks until it ends.
RunResult run_program(const std::string& bin, const std::vector<std::string>& args,
                      const std::string& cwd, const Env& env = {},
                      const std::string& stdin_data = "");

// The same, but the program is killed (SIGKILL) as soon as its standard output holds
// `kill_once_printed`, or after `give_up_seconds` if it never does; what it printed until
// then is all the result holds.
RunResult run_program_until(const std::string& bin, const std::vector<std::string>& args,
                            const std::string& cwd, const Env& env,
                            const std::string& kill_once_printed, int give_up_seconds);

}  // namespace fbtest
