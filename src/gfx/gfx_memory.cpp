#include "gfx_memory.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* MEMINFO = "/proc/meminfo";
const char* meminfo_path = MEMINFO;

}  // namespace

void gfx_memory_read_meminfo_from(const char* path) {
    meminfo_path = path != nullptr ? path : MEMINFO;
}

std::optional<uint64_t> gfx_memory_available() {
#if defined(__linux__)
    FILE* f = std::fopen(meminfo_path, "r");
    if (f == nullptr) {
        return std::nullopt;
    }
    // The line reads "MemAvailable:   123456 kB".
    std::optional<uint64_t> bytes;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        unsigned long long kib = 0;
        if (std::strncmp(line, "MemAvailable:", 13) == 0 &&
            std::sscanf(line + 13, "%llu", &kib) == 1) {
            bytes = kib > UINT64_MAX / 1024 ? UINT64_MAX : static_cast<uint64_t>(kib) * 1024;
            break;
        }
    }
    std::fclose(f);
    return bytes;
#else
    return std::nullopt;
#endif
}

bool gfx_memory_at_hand(uint64_t bytes) {
    const std::optional<uint64_t> available = gfx_memory_available();
    return !available || bytes <= *available;
}
