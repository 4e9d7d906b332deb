// The memory the system reports as available, and the room of the process's control group,
// bound every buffer of the library: a larger request fails as an exhausted heap would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fake_meminfo.h"
#include "gfx_lib.h"
#include "gfx_memory.h"
#include "test_bitmaps.h"
#include "test_support.h"

namespace {

TEST(MemoryLimits, ReadsMemAvailableAndRefusesNothingWhenTheKernelDoesNotSay) {
    struct row {
        const char* what;
        std::string meminfo;  // the file's text, or "-" for no file at all
        bool known;
        uint64_t bytes;
    };
    for (const row& c : {
             row{"among the other lines", "MemTotal: 9 kB\nMemAvailable:    1875 kB\n", true,
                 fbtest::BOUNDARY_KIB * 1024},
             row{"the first line", "MemAvailable: 0 kB\n", true, 0},
             // The largest count of KiB whose bytes fit 64 bits, and one more: capped.
             row{"the largest that fits", "MemAvailable: 18014398509481983 kB\n", true,
                 UINT64_MAX - 1023},
             row{"one KiB more, capped", "MemAvailable: 18014398509481984 kB\n", true, UINT64_MAX},
             row{"the largest number, capped", "MemAvailable: 18446744073709551615 kB\n", true,
                 UINT64_MAX},
             row{"an old kernel without it", "MemTotal: 262144 kB\nMemFree: 1 kB\n", false, 0},
             row{"a value that is not a number", "MemAvailable: many kB\n", false, 0},
             row{"no value at all", "MemTotal: 9 kB\nMemAvailable:   \n", false, 0},
             row{"no file", "-", false, 0},
         }) {
        fbtest::TempDir dir;
        const std::string path = dir.file("meminfo");
        if (c.meminfo != "-") {
            fbtest::write_file(path, c.meminfo);
        }
        gfx_memory_read_meminfo_from(path.c_str());
        const auto available = gfx_memory_available();
        EXPECT_EQ(available.has_value(), c.known) << c.what;
        if (c.known) {
            EXPECT_EQ(*available, c.bytes) << c.what;
        }
        EXPECT_EQ(gfx_memory_at_hand(UINT64_MAX), !c.known || c.bytes == UINT64_MAX) << c.what;
        gfx_memory_read_meminfo_from(nullptr);
    }
    // The real file of this machine says something, and the tests themselves fit it.
    ASSERT_TRUE(gfx_memory_available().has_value());
    EXPECT_TRUE(gfx_memory_at_hand(1 << 20));
}

// The process's own control group bounds it too: the tighter figure counts, each group
// above it as well as its own, on either version of the hierarchy.
TEST(MemoryLimits, TheControlGroupsRoomBoundsItToo) {
    using files = std::vector<std::pair<std::string, std::string>>;
    const std::string meminfo = fbtest::FakeMeminfo::meminfo_kib(1000000);  // 1024000000 bytes
    struct row {
        const char* what;
        std::string meminfo;
        std::string self_cgroup;
        files groups;
        bool known;
        uint64_t bytes;
    };
    for (const row& c : {
             // Regression: the unit's MemoryMax=128M was once ignored, and the OOM killer
             // ended a show that MemAvailable allowed.
             row{"the unit's own limit",
                 meminfo,
                 "0::/system.slice/fbdemo.service\n",
                 {{"system.slice/fbdemo.service/memory.max", "134217728\n"},
                  {"system.slice/fbdemo.service/memory.current", "4194304\n"}},
                 true,
                 130023424},
             row{"a limit on the slice above",
                 meminfo,
                 "0::/system.slice/fbdemo.service\n",
                 {{"system.slice/memory.max", "50000000\n"},
                  {"system.slice/memory.current", "10000000\n"},
                  {"system.slice/fbdemo.service/memory.max", "max\n"},
                  {"system.slice/fbdemo.service/memory.current", "1000\n"}},
                 true,
                 40000000},
             row{"more in use than the limit",
                 meminfo,
                 "0::/a\n",
                 {{"a/memory.max", "1000\n"}, {"a/memory.current", "4096\n"}},
                 true,
                 0},
             row{"a group without a limit",
                 meminfo,
                 "0::/a\n",
                 {{"a/memory.max", "max\n"}, {"a/memory.current", "4096\n"}},
                 true,
                 1024000000},
             row{"MemAvailable tighter than the group",
                 fbtest::FakeMeminfo::meminfo_kib(1000),
                 "0::/a\n",
                 {{"a/memory.max", "134217728\n"}, {"a/memory.current", "0\n"}},
                 true,
                 1024000},
             row{"a group but no MemAvailable",
                 "MemTotal: 9 kB\n",
                 "0::/a\n",
                 {{"a/memory.max", "134217728\n"}, {"a/memory.current", "1048576\n"}},
                 true,
                 133169152},
             row{"the first version's memory controller",
                 meminfo,
                 "12:pids:/x\n4:cpu,memory:/fbdemo\n1:name=systemd:/x\n0::/x\n",
                 {{"memory/fbdemo/memory.limit_in_bytes", "67108864\n"},
                  {"memory/fbdemo/memory.usage_in_bytes", "1048576\n"},
                  {"x/memory.max", "1\n"}},
                 true,
                 66060288},
             row{"the first version without a limit",
                 meminfo,
                 "4:memory:/fbdemo\n",
                 {{"memory/fbdemo/memory.limit_in_bytes", "9223372036854771712\n"},
                  {"memory/fbdemo/memory.usage_in_bytes", "1048576\n"}},
                 true,
                 1024000000},
             row{"a group whose files are missing", meminfo, "0::/gone\n", {}, true, 1024000000},
             // Nested limits: whichever group is the tighter bounds the process, its own or
             // one above it, however far up, on either version of the hierarchy.
             row{"a loose unit inside a tight slice",
                 meminfo,
                 "0::/system.slice/fbdemo.service\n",
                 {{"system.slice/memory.max", "50000000\n"},
                  {"system.slice/memory.current", "10000000\n"},
                  {"system.slice/fbdemo.service/memory.max", "134217728\n"},
                  {"system.slice/fbdemo.service/memory.current", "4194304\n"}},
                 true,
                 40000000},
             row{"a tight unit inside a loose slice",
                 meminfo,
                 "0::/system.slice/fbdemo.service\n",
                 {{"system.slice/memory.max", "500000000\n"},
                  {"system.slice/memory.current", "10000000\n"},
                  {"system.slice/fbdemo.service/memory.max", "134217728\n"},
                  {"system.slice/fbdemo.service/memory.current", "4194304\n"}},
                 true,
                 130023424},
             row{"the tightest two levels up",
                 meminfo,
                 "0::/a/b/c\n",
                 {{"a/memory.max", "30000000\n"},
                  {"a/memory.current", "0\n"},
                  {"a/b/memory.max", "max\n"},
                  {"a/b/c/memory.max", "60000000\n"},
                  {"a/b/c/memory.current", "0\n"}},
                 true,
                 30000000},
             row{"the first version: a loose group inside a tight parent",
                 meminfo,
                 "4:memory:/parent/fbdemo\n",
                 {{"memory/memory.limit_in_bytes", "9223372036854771712\n"},
                  {"memory/memory.usage_in_bytes", "900000000\n"},
                  {"memory/parent/memory.limit_in_bytes", "50000000\n"},
                  {"memory/parent/memory.usage_in_bytes", "10000000\n"},
                  {"memory/parent/fbdemo/memory.limit_in_bytes", "134217728\n"},
                  {"memory/parent/fbdemo/memory.usage_in_bytes", "4194304\n"}},
                 true,
                 40000000},
             row{"the first version: a tight group inside a loose parent",
                 meminfo,
                 "4:memory:/parent/fbdemo\n",
                 {{"memory/parent/memory.limit_in_bytes", "500000000\n"},
                  {"memory/parent/memory.usage_in_bytes", "10000000\n"},
                  {"memory/parent/fbdemo/memory.limit_in_bytes", "134217728\n"},
                  {"memory/parent/fbdemo/memory.usage_in_bytes", "4194304\n"}},
                 true,
                 130023424},
             row{"a limit whose use is not told",
                 meminfo,
                 "0::/a\n",
                 {{"a/memory.max", "5000\n"}, {"a/memory.current", "unknown\n"}},
                 true,
                 5000},
             // Paths that are no group of the process are passed over: one that climbs out of
             // the hierarchy, one that is not absolute.
             row{"a path that climbs",
                 meminfo,
                 "0::/a/../b\n",
                 {{"a/memory.current", "0\n"},
                  {"b/memory.max", "1000\n"},
                  {"b/memory.current", "0\n"}},
                 true,
                 1024000000},
             row{"a relative path",
                 meminfo,
                 "0::b\n",
                 {{"b/memory.max", "1000\n"}, {"b/memory.current", "0\n"}},
                 true,
                 1024000000},
             row{"the root group, which has no limit", meminfo, "0::/\n", {}, true, 1024000000},
             row{"an empty list of groups", meminfo, "", {}, true, 1024000000},
             row{"nothing known at all", "", "garbage\n", {}, false, 0},
         }) {
        fbtest::FakeMeminfo memory(c.meminfo, c.self_cgroup, c.groups);
        const auto available = gfx_memory_available();
        EXPECT_EQ(available.has_value(), c.known) << c.what;
        if (c.known && available) {
            EXPECT_EQ(*available, c.bytes) << c.what;
        }
    }
    // A process whose list of groups cannot be read is bounded by MemAvailable alone.
    fbtest::TempDir dir;
    fbtest::write_file(dir.file("meminfo"), meminfo);
    gfx_memory_read_from(dir.file("meminfo").c_str(), dir.file("no-such-file").c_str(),
                         dir.path().c_str());
    EXPECT_EQ(gfx_memory_available(), uint64_t{1024000000});
    gfx_memory_read_meminfo_from(nullptr);
}

// The figures are read once; from then on the library's own buffers are charged against
// them (untouched pages of a calloc do not show in the kernel's figures) and credited back
// when released.
TEST(MemoryLimits, ReadOnceAndChargedWithWhatTheLibraryHolds) {
    fbtest::TempDir dir;
    const std::string path = dir.file("meminfo");
    fbtest::write_file(path, "MemAvailable: 2000 kB\n");
    gfx_memory_read_meminfo_from(path.c_str());
    ASSERT_EQ(gfx_memory_available(), uint64_t{2048000});
    fbtest::write_file(path, "MemAvailable: 9000000 kB\n");
    EXPECT_EQ(gfx_memory_available(), uint64_t{2048000}) << "read again";

    fbtest::BitmapPtr first(gfx_create_buffer(640, 400));  // 1024000 bytes
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(gfx_memory_available(), uint64_t{1024000});
    fbtest::BitmapPtr second(gfx_create_buffer(640, 400));
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(gfx_memory_available(), uint64_t{0});
    fbtest::BitmapPtr third(gfx_create_buffer(1, 1));
    EXPECT_EQ(third.get(), nullptr) << "two buffers that fill the room leave none for a third";
    second.reset();
    EXPECT_EQ(gfx_memory_available(), uint64_t{1024000});
    void* block = gfx_memory_alloc(1024000, false);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(gfx_memory_alloc(1, true), nullptr);
    gfx_memory_free(block);
    gfx_memory_free(std::malloc(16));  // a block of the heap's own is only freed
    gfx_memory_free(nullptr);
    EXPECT_EQ(gfx_memory_available(), uint64_t{1024000});
    first.reset();
    EXPECT_EQ(gfx_memory_available(), uint64_t{2048000});
    // A buffer charged before a new reading is in the new figures already: releasing it
    // credits nothing back.
    void* old = gfx_memory_alloc(1000, false);
    ASSERT_NE(old, nullptr);
    gfx_memory_read_meminfo_from(path.c_str());
    EXPECT_EQ(gfx_memory_available(), uint64_t{9216000000});
    void* now = gfx_memory_alloc(2000, true);
    ASSERT_NE(now, nullptr);
    gfx_memory_free(old);
    EXPECT_EQ(gfx_memory_available(), uint64_t{9216000000 - 2000});
    gfx_memory_free(now);
    EXPECT_EQ(gfx_memory_available(), uint64_t{9216000000});
    // Where a size_t is narrower than 64 bits, a request beyond it is refused, never cut to
    // a small one, even with no figures to bound it.
    gfx_memory_read_meminfo_from(dir.file("no-such-file").c_str());
    ASSERT_FALSE(gfx_memory_available().has_value());
    if constexpr (SIZE_MAX < UINT64_MAX) {
        EXPECT_EQ(gfx_memory_alloc(uint64_t{SIZE_MAX} + 1, false), nullptr);
    }
    gfx_memory_read_meminfo_from(nullptr);
}

// Regression: with overcommit, any size below 2^31 bytes was once granted, and the process
// killed when its pixels were written.
TEST(MemoryLimits, ABufferLargerThanTheAvailableMemoryIsNotCreated) {
    using fbtest::BOUNDARY_HEIGHT;
    using fbtest::BOUNDARY_KIB;
    using fbtest::BOUNDARY_WIDTH;
    const struct {
        uint64_t kib;
        int32_t width, height;
        bool fits;
    } rows[] = {{BOUNDARY_KIB, BOUNDARY_WIDTH, BOUNDARY_HEIGHT, true},
                {BOUNDARY_KIB, BOUNDARY_WIDTH + 1, BOUNDARY_HEIGHT, false},
                {BOUNDARY_KIB - 1, BOUNDARY_WIDTH, BOUNDARY_HEIGHT, false}};
    for (const auto& r : rows) {
        auto memory = fbtest::FakeMeminfo::available_kib(r.kib);
        fbtest::BitmapPtr b(gfx_create_buffer(r.width, r.height));
        EXPECT_EQ(b != nullptr, r.fits)
            << r.width << " x " << r.height << " in " << r.kib << " KiB";
    }
}

}  // namespace
