// Whether the process has the memory for one large buffer. On Linux two figures bound every
// frame, picture and scratch bitmap: the kernel's estimate of the memory it can give without
// swapping (MemAvailable in /proc/meminfo), and what the process's own control group still
// allows (memory.max minus memory.current, or memory.limit_in_bytes minus
// memory.usage_in_bytes on the first cgroup version, for its group and each group above
// it). With overcommit, malloc would hand out any size below the address space and the
// kernel would kill the process (or another) once the pixels are written; under a unit's
// MemoryMax= the group's own limit is the one that kills. A request larger than the tighter
// figure is treated as a failed allocation.
//
// The figures are read once, at the first request: from then on every buffer that the
// library allocates through gfx_memory_alloc is charged against them and credited back when
// gfx_memory_free releases it. (Pages that calloc leaves untouched do not show in the
// kernel's figures until they are written, so reading them again at every request would
// let two large buffers through that together do not fit.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The most bytes one pixel buffer may have: its byte count is a signed 32-bit value, as on
// the 32-bit board (frames, pictures and scratch bitmaps alike).
inline constexpr int64_t GFX_MOST_BUFFER_BYTES = INT32_MAX;

// The bytes the process may still ask for: the tighter of the two figures as read at the
// first request, less what is allocated through gfx_memory_alloc and not yet released. None
// where neither figure is known (not Linux, no /proc, a kernel without MemAvailable and no
// limited control group): then no request is refused on this account.
std::optional<uint64_t> gfx_memory_available();

// False when `bytes` is more than gfx_memory_available() reports.
bool gfx_memory_at_hand(uint64_t bytes);

// A buffer of `bytes` bytes (zeroed when `zeroed`), charged against the figures; null when it
// does not fit them or the heap cannot give it. Released with gfx_memory_free.
void* gfx_memory_alloc(uint64_t bytes, bool zeroed);
// Releases a buffer: one of gfx_memory_alloc is credited back, any other heap block is only
// freed (so it accepts every pointer that std::free accepts).
void gfx_memory_free(void* p);

// For tests only: read `meminfo` in place of /proc/meminfo, `self_cgroup` in place of
// /proc/self/cgroup and look the groups up under `cgroup_root` in place of /sys/fs/cgroup
// (for the first version, under its "memory" folder). A null self_cgroup means the process
// is in no group. The figures are read again at the next request. Nothing in the programs
// calls these, so the figures cannot be changed from outside a process.
void gfx_memory_read_from(const char* meminfo, const char* self_cgroup, const char* cgroup_root);
// read_from(path, no group); a null path goes back to the system's own files.
void gfx_memory_read_meminfo_from(const char* path);
