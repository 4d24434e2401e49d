// Memory for large pictures and streams. Large blocks are taken in 2 MB
// pages where the system offers them: filling a fresh 100 MB block then
// costs about fifty page faults instead of some twenty-five thousand, which
// would otherwise take most of the time of loading a photograph.
#pragma once

#include <cstdint>

// A block of the given size, not initialised, or nullptr when it cannot be
// had. Release it with FreeLarge.
void* AllocateLarge(uint64_t bytes);
void FreeLarge(void* block);

// Asks for large pages for the part of an existing block not yet touched:
// memory that another allocator handed out (a library's picture buffer).
// Only advice; small blocks are left alone.
void AdviseLargePages(void* begin, uint64_t bytes);

// Gives the whole large pages inside the range back to the system, for
// memory whose content is not needed any more while its block lives on:
// reading them afterwards gives zeros.
void ReleaseLargePages(void* begin, uint64_t bytes);
