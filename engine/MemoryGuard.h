// A check before large allocations. On Linux an allocation that does not fit
// rarely fails: the system kills the process later instead. Code that is
// about to allocate a size read from a file asks here first, so that the
// user gets an out-of-memory error and the program goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Raises EOutOfMemory when `bytes` more do not fit in what the system can
// give the process now.
void EnsureMemoryFor(uint64_t bytes);

namespace MemoryGuard {

// What the process can still get: the least of the system's available
// memory plus free swap, the room under the process's address-space and
// data limits, and the room left in its control group (a container's or a
// systemd unit's memory limit, which the kernel enforces by killing).
uint64_t Available();

// Makes Available() return a fixed figure (tests); std::nullopt goes back to
// the system's figure.
void SetAvailableOverride(std::optional<uint64_t> bytes);

// The room left under the memory limits of the process's control group and
// of the groups above it: cgroup v2's memory.max - memory.current, or v1's
// memory.limit_in_bytes - memory.usage_in_bytes; the most a uint64_t holds
// when no limit is set or none can be read. The files are read below
// `root` ("/" for the system: proc/self/cgroup, and the groups under
// sys/fs/cgroup, sys/fs/cgroup/unified and sys/fs/cgroup/memory).
uint64_t CgroupRoom(const std::string& root);

// Where Available() reads /proc and /sys from: a folder laid out like the
// system's (tests, with a made-up control group); std::nullopt goes back
// to "/".
void SetSystemRoot(std::optional<std::string> root);

}  // namespace MemoryGuard
