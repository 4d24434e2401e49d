// A check before large allocations. On Linux an allocation that does not fit
// rarely fails: the system kills the process later instead. Code that is
// about to allocate a size read from a file asks here first, so that the
// user gets an out-of-memory error and the program goes on.
#pragma once

#include <cstdint>
#include <optional>

// Raises EOutOfMemory when `bytes` more do not fit in what the system can
// give the process now.
void EnsureMemoryFor(uint64_t bytes);

namespace MemoryGuard {

// What the process can still get: the system's available memory plus free
// swap, within the process's address-space and data limits when they are set.
uint64_t Available();

// Makes Available() return a fixed figure (tests); std::nullopt goes back to
// the system's figure.
void SetAvailableOverride(std::optional<uint64_t> bytes);

}  // namespace MemoryGuard
