/*
 * Points descriptor 1 at a file in a temporary directory while a callback runs, then reads that
 * file back after the guard has restored the old descriptor.
 */
#include "capture_stdout.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "test_support.h"

namespace fbtest {

namespace {
// Puts the saved standard output back, also when body throws.
struct RestoreStdout {
    int saved;
    ~RestoreStdout() {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
};
}  // namespace

std::string capture_stdout(const std::function<void()>& body) {
    TempDir dir;
    const std::string path = dir.file("stdout");
    // Text printed earlier must leave stdio's buffer now, or it would land in the captured file.
    std::fflush(stdout);
    FILE* sink = std::fopen(path.c_str(), "wb");
    const int saved = dup(STDOUT_FILENO);
    if (saved < 0 || sink == nullptr) {
        throw std::runtime_error("cannot redirect standard output");
    }
    {
        RestoreStdout restore{saved};
        dup2(fileno(sink), STDOUT_FILENO);
        std::fclose(sink);
        body();
    }
    return read_file(path);
}

}  // namespace fbtest
