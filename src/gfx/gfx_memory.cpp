/*
 * Keeps one process-wide ledger, guarded by one mutex, of how many bytes may still be handed out.
 * The first request reads the system's and the control group's figures and stores the smaller as
 * the budget; later requests only subtract what has been charged since. Allocation checks,
 * allocates and records under one hold of the lock, and release looks the pointer up to credit its
 * bytes back. Choosing other source files starts a new epoch, in which older buffers no longer
 * count.
 */
#include "gfx_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct sources {
    std::string meminfo = "/proc/meminfo";
    std::string self_cgroup = "/proc/self/cgroup";  // empty: in no group
    std::string cgroup_root = "/sys/fs/cgroup";
};

// Everything below `lock` is read and written only with it held.
struct ledger {
    std::mutex lock;
    sources from;
    // Set even when no figure was found, so an unknown budget is not looked up again at each
    // request.
    bool read = false;
    std::optional<uint64_t> budget;  // the tighter figure at the first request
    uint64_t charged = 0;            // what gfx_memory_alloc has handed out since
    unsigned epoch = 0;              // a new reading forgets the buffers charged before it
    struct charge {
        uint64_t bytes;
        unsigned epoch;
    };
    // Keyed by the address handed out. The size is kept here because gfx_memory_free gets only the
    // pointer.
    std::unordered_map<const void*, charge> buffers;
};

// A function-local static is built on first use, so the ledger is ready even for a call made while
// other globals are still being constructed.
ledger& the_ledger() {
    static ledger l;
    return l;
}

// A whole file of at most a few KiB (the kernel's files report a size of 0), or nothing.
std::optional<std::string> read_small(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "re");
    if (f == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char chunk[1024];
    size_t n = 0;
    // The size is tested before the read, so a file that never ends stops being read at 64 KiB.
    while (text.size() < 65536 && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, n);
    }
    std::fclose(f);
    return text;
}

// The pieces of text between `separator`s.
std::vector<std::string> lines_of(const std::string& text, char separator = '\n') {
    std::vector<std::string> lines;
    // The `<=` keeps the piece after the last separator, even an empty one: "a\n" gives "a" and
    // "", and an empty text gives one empty piece.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(separator, at);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A decimal count of bytes at the start of text ("max" and the like are no count).
std::optional<uint64_t> leading_count(const std::string& text) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        const auto d = static_cast<uint64_t>(c - '0');
        // Stays at UINT64_MAX instead of wrapping: the test asks whether v * 10 + d would still
        // fit, and a saturated v fails it for every further digit.
        v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
    }
    return v;
}

// The line reads "MemAvailable:   123456 kB".
std::optional<uint64_t> mem_available(const std::string& path) {
    const std::optional<std::string> text = read_small(path);
    if (!text) {
        return std::nullopt;
    }
    for (const std::string& line : lines_of(*text)) {
        // 13 is the length of "MemAvailable:", so the search for digits below starts just after
        // the colon.
        if (line.compare(0, 13, "MemAvailable:") == 0) {
            const size_t digits = line.find_first_not_of(" \t", 13);
            if (digits == std::string::npos) {
                return std::nullopt;
            }
            const std::optional<uint64_t> kib = leading_count(line.substr(digits));
            if (!kib) {
                return std::nullopt;
            }
            // The figure is in KiB; a count too large to multiply by 1024 becomes the largest
            // value rather than a small wrapped one.
            return *kib > UINT64_MAX / 1024 ? UINT64_MAX : *kib * 1024;
        }
    }
    return std::nullopt;
}

// What a group and each group above it still allow: the least of limit minus use among
// those that have a limit. The root of the hierarchy has none.
std::optional<uint64_t> group_room(const std::string& root, std::string group,
                                   const char* limit_file, const char* use_file) {
    std::optional<uint64_t> room;
    // Walks from the group up to the root, for instance "/a/b", "/a", "/", because a limit on any
    // ancestor binds the process too.
    for (;;) {
        const std::string dir = root + (group == "/" ? "" : group);
        const std::optional<std::string> limit_text = read_small(dir + "/" + limit_file);
        // "max" gives no count, so a group without a limit is passed over. A missing limit file
        // counts the same.
        const std::optional<uint64_t> limit =
            limit_text ? leading_count(*limit_text) : std::nullopt;
        if (limit) {
            const std::optional<std::string> use_text = read_small(dir + "/" + use_file);
            const uint64_t use = use_text ? leading_count(*use_text).value_or(0) : 0;
            // Use can stand above the limit, for instance after the limit was lowered; the room is
            // then 0, not a huge unsigned number.
            const uint64_t left = *limit > use ? *limit - use : 0;
            room = room ? std::min(*room, left) : left;
        }
        if (group.empty() || group == "/") {
            return room;
        }
        const size_t slash = group.find_last_of('/');
        // When the only slash is the leading one the parent is "/", which the next round examines
        // before returning.
        group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
    }
}

// Whether a comma-separated list of controllers holds "memory".
bool names_memory(const std::string& controllers) {
    for (const std::string& name : lines_of(controllers, ',')) {
        if (name == "memory") {
            return true;
        }
    }
    return false;
}

// The group of the process, from lines "ID:CONTROLLERS:PATH": the memory controller's own
// hierarchy where the first version has one, else the unified hierarchy's ("0::PATH").
std::optional<uint64_t> cgroup_room(const sources& from) {
    if (from.self_cgroup.empty()) {
        return std::nullopt;
    }
    const std::optional<std::string> text = read_small(from.self_cgroup);
    if (!text) {
        return std::nullopt;
    }
    std::optional<std::string> unified;
    for (const std::string& line : lines_of(*text)) {
        const size_t first = line.find(':');
        // When there is no first colon, `second` takes npos as well, so the one test below covers
        // both.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // The path is appended to the cgroup root, so it must be absolute and must not climb out
        // of it through "..".
        if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos) {
            continue;
        }
        // Returns at once, whatever unified line was seen before; the unified path is only
        // remembered until all lines have been read.
        if (names_memory(controllers)) {
            return group_room(from.cgroup_root + "/memory", path, "memory.limit_in_bytes",
                              "memory.usage_in_bytes");
        }
        // The unified line is "0::/path": the first colon at index 1, a 0 before it and no
        // controllers between the colons.
        if (first == 1 && line[0] == '0' && controllers.empty()) {
            unified = path;
        }
    }
    if (!unified) {
        return std::nullopt;
    }
    return group_room(from.cgroup_root, *unified, "memory.max", "memory.current");
}

// Called with the lock held.
std::optional<uint64_t> remaining(ledger& l) {
#if defined(__linux__)
    if (!l.read) {
        const std::optional<uint64_t> system = mem_available(l.from.meminfo);
        const std::optional<uint64_t> group = cgroup_room(l.from);
        // With both figures the smaller counts; with one, that one; with neither the budget stays
        // empty.
        l.budget = system && group ? std::min(*system, *group) : system ? system : group;
        l.read = true;
    }
#endif
    if (!l.budget) {
        return std::nullopt;
    }
    return *l.budget > l.charged ? *l.budget - l.charged : 0;
}

}  // namespace

void gfx_memory_read_from(const char* meminfo, const char* self_cgroup, const char* cgroup_root) {
    ledger& l = the_ledger();
    const std::lock_guard<std::mutex> hold(l.lock);
    const sources system;
    l.from.meminfo = meminfo != nullptr ? meminfo : system.meminfo;
    l.from.self_cgroup = self_cgroup != nullptr ? self_cgroup : "";
    l.from.cgroup_root = cgroup_root != nullptr ? cgroup_root : system.cgroup_root;
    // Three nulls mean the system's own files again, including the process's group, which a null
    // self_cgroup alone would switch off.
    if (meminfo == nullptr && self_cgroup == nullptr && cgroup_root == nullptr) {
        l.from = system;
    }
    l.read = false;
    l.charged = 0;
    // Buffers from before stay in the map so they can still be freed, but their old epoch keeps
    // them from being credited against the new reading.
    ++l.epoch;
}

void gfx_memory_read_meminfo_from(const char* path) {
    gfx_memory_read_from(path, nullptr, nullptr);
}

std::optional<uint64_t> gfx_memory_available() {
    ledger& l = the_ledger();
    const std::lock_guard<std::mutex> hold(l.lock);
    return remaining(l);
}

// Nothing is reserved: another thread may take the bytes before the caller allocates, so
// gfx_memory_alloc checks for itself.
bool gfx_memory_at_hand(uint64_t bytes) {
    const std::optional<uint64_t> available = gfx_memory_available();
    return !available || bytes <= *available;
}

void* gfx_memory_alloc(uint64_t bytes, bool zeroed) {
    // Matters where size_t has 32 bits: the cast below would otherwise cut the count and allocate
    // too little.
    if (bytes > SIZE_MAX) {
        return nullptr;
    }
    ledger& l = the_ledger();
    // Held until the charge is made, so two threads cannot both pass the check on the same
    // remaining bytes.
    const std::lock_guard<std::mutex> hold(l.lock);
    const std::optional<uint64_t> left = remaining(l);
    if (left && bytes > *left) {
        return nullptr;
    }
    const auto n = static_cast<size_t>(bytes);
    void* p = zeroed ? std::calloc(n, 1) : std::malloc(n);
    if (p == nullptr) {
        return nullptr;
    }
    try {
        l.buffers[p] = {bytes, l.epoch};
    } catch (const std::bad_alloc&) {  // no room left even for the ledger's entry
        std::free(p);
        return nullptr;
    }
    // Charged only once both the buffer and its entry exist, so a failed request leaves the total
    // as it was.
    l.charged += bytes;
    return p;
}

void gfx_memory_free(void* p) {
    if (p == nullptr) {
        return;
    }
    ledger& l = the_ledger();
    {
        const std::lock_guard<std::mutex> hold(l.lock);
        const auto it = l.buffers.find(p);
        if (it != l.buffers.end()) {
            if (it->second.epoch == l.epoch) {
                // Only a charge of the current reading is given back. The min keeps the unsigned
                // total from wrapping below zero.
                l.charged -= std::min(l.charged, it->second.bytes);
            }
            // The entry goes before the memory does: once freed, the address may be handed to
            // another thread, whose new entry a later erase would remove.
            l.buffers.erase(it);
        }
    }
    std::free(p);
}
