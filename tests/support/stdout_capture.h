// Capturing what code under test prints on standard output.
#pragma once

#include <functional>
#include <string>

namespace fbtest {

// Runs fn with file descriptor 1 redirected to a temporary file and returns everything that
// was printed meanwhile. stdout is flushed before and after, so buffered text lands on the
// right side of the redirection.
std::string capture_stdout(const std::function<void()>& fn);

}  // namespace fbtest
