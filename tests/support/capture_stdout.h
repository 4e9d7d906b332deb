// Captures what a piece of code prints on standard output, for tests of operations that
// report on stdout themselves.
#pragma once

#include <functional>
#include <string>

namespace fbtest {

// Runs body with standard output redirected to a temporary file and returns every byte that
// body printed (stdio and direct writes alike). Standard output is restored afterwards.
std::string capture_stdout(const std::function<void()>& body);

}  // namespace fbtest
