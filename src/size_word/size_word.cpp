#include "size_word.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool fbdemo_read_size(const char* text, int32_t* value) {
    char* end = nullptr;
    errno = 0;
    // strtoll reads base 0 as "%i" does, in one pass, and saturates at its own range (ERANGE),
    // which lies beyond the 32-bit one.
    const long long v = std::strtoll(text, &end, 0);
    if (end == text) {
        return false;
    }
    if (v > INT32_MAX) {
        *value = INT32_MAX;
    } else if (v < INT32_MIN) {
        *value = INT32_MIN;
    } else {
        *value = static_cast<int32_t>(v);
    }
    return true;
}
