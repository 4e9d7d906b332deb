// A small available memory for the code under test: while one lives, the library reads a
// file of its own in place of /proc/meminfo. Not moved or copied: the library keeps the
// path's address.
#pragma once

#include <cstdint>
#include <string>

#include "gfx_memory.h"
#include "test_support.h"

namespace fbtest {

// The boundary that the memory tests share: 800 x 600 words are 1920000 bytes, 1875 KiB
// exactly, so that a buffer of that size fits 1875 KiB and not a byte less.
inline constexpr int32_t BOUNDARY_WIDTH = 800;
inline constexpr int32_t BOUNDARY_HEIGHT = 600;
inline constexpr uint64_t BOUNDARY_KIB = 1875;

class FakeMeminfo {
  public:
    // The file's whole text, such as "MemAvailable:   1000 kB\n".
    explicit FakeMeminfo(const std::string& text) : path_(dir_.file("meminfo")) {
        write_file(path_, text);
        gfx_memory_read_meminfo_from(path_.c_str());
    }
    // A kernel that reports `kib` KiB available, among the lines it also prints.
    static FakeMeminfo available_kib(uint64_t kib) {
        return FakeMeminfo(
            "MemTotal:        262144 kB\nMemFree:           2048 kB\n"
            "MemAvailable:   " +
            std::to_string(kib) + " kB\nBuffers:            512 kB\n");
    }
    ~FakeMeminfo() { gfx_memory_read_meminfo_from(nullptr); }
    FakeMeminfo(const FakeMeminfo&) = delete;
    FakeMeminfo& operator=(const FakeMeminfo&) = delete;

  private:
    TempDir dir_;
    std::string path_;  // the library keeps a pointer to it
};

}  // namespace fbtest
