// A small available memory for the code under test: while one lives, the library reads files
// of its own in place of /proc/meminfo and, if given, of /proc/self/cgroup and the control
// groups' files under /sys/fs/cgroup. The figures are read at the library's next request.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    // The file's whole text, such as "MemAvailable:   1000 kB\n"; the process is in no group.
    explicit FakeMeminfo(const std::string& text) : path_(dir_.file("meminfo")) {
        write_file(path_, text);
        gfx_memory_read_meminfo_from(path_.c_str());
    }
    // With a group too: `self_cgroup` is the text of /proc/self/cgroup, and each file is a
    // path under the groups' root ("system.slice/memory.max") with its text.
    FakeMeminfo(const std::string& text, const std::string& self_cgroup,
                const std::vector<std::pair<std::string, std::string>>& files)
        : path_(dir_.file("meminfo")), self_(dir_.file("self-cgroup")), root_(dir_.file("fs")) {
        write_file(path_, text);
        write_file(self_, self_cgroup);
        for (const auto& [name, content] : files) {
            mkdir(root_.c_str(), 0700);
            for (size_t at = 0; (at = name.find('/', at)) != std::string::npos; ++at) {
                mkdir((root_ + "/" + name.substr(0, at)).c_str(), 0700);
            }
            write_file(root_ + "/" + name, content);
        }
        gfx_memory_read_from(path_.c_str(), self_.c_str(), root_.c_str());
    }
    // A kernel that reports `kib` KiB available, among the lines it also prints.
    static std::string meminfo_kib(uint64_t kib) {
        return "MemTotal:        262144 kB\nMemFree:           2048 kB\n"
               "MemAvailable:   " +
               std::to_string(kib) + " kB\nBuffers:            512 kB\n";
    }
    static FakeMeminfo available_kib(uint64_t kib) { return FakeMeminfo(meminfo_kib(kib)); }
    // A unit's group of the unified hierarchy with MemoryMax= of `max` bytes, `current` of
    // them in use, on a machine with `kib` KiB available.
    static FakeMeminfo unit_group(uint64_t kib, uint64_t max, uint64_t current) {
        const std::string unit = "system.slice/fbdemo.service/";
        return FakeMeminfo(meminfo_kib(kib), "0::/system.slice/fbdemo.service\n",
                           {{"system.slice/memory.max", "max\n"},
                            {unit + "memory.max", std::to_string(max) + "\n"},
                            {unit + "memory.current", std::to_string(current) + "\n"}});
    }
    ~FakeMeminfo() { gfx_memory_read_meminfo_from(nullptr); }
    FakeMeminfo(const FakeMeminfo&) = delete;
    FakeMeminfo& operator=(const FakeMeminfo&) = delete;

  private:
    TempDir dir_;
    std::string path_;
    std::string self_;
    std::string root_;
};

}  // namespace fbtest
