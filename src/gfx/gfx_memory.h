// Whether the system has the memory for one large buffer. On Linux the kernel's estimate of
// the memory it can give without swapping (MemAvailable in /proc/meminfo) bounds every frame,
// picture and scratch bitmap: with overcommit, malloc would hand out any size below the
// address space and the kernel would kill the process (or another) once the pixels are
// written. A request larger than that estimate is treated as a failed allocation.
#pragma once

#include <cstdint>
#include <optional>

// The bytes the kernel reports as available, or nothing where it does not say (not Linux, no
// /proc, a kernel without MemAvailable): then no request is refused on this account.
std::optional<uint64_t> gfx_memory_available();

// False when `bytes` is more than gfx_memory_available() reports.
bool gfx_memory_at_hand(uint64_t bytes);

// For tests only: read `path` in place of /proc/meminfo (nullptr goes back to it). Nothing in
// the programs calls it, so the figure cannot be changed from outside a process.
void gfx_memory_read_meminfo_from(const char* path);
