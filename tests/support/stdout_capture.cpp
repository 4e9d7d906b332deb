/*
 * Swaps descriptor 1 for a file in a TempDir while the callback runs, then puts the saved
 * duplicate back and reads the file.
 */
#include "stdout_capture.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "test_support.h"

namespace fbtest {

std::string capture_stdout(const std::function<void()>& fn) {
    TempDir dir;
    const std::string path = dir.file("stdout");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE* sink = std::fopen(path.c_str(), "wb");
    if (saved < 0 || sink == nullptr) {
        throw std::runtime_error("cannot redirect stdout");
    }
    dup2(fileno(sink), STDOUT_FILENO);
    // Descriptor 1 now refers to the open file itself, so closing the stream leaves the
    // redirection in place.
    std::fclose(sink);
    try {
        fn();
    } catch (...) {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        throw;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    return read_file(path);
}

}  // namespace fbtest
