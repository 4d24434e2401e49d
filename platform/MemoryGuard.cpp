/*
 * Compares a requested size with the smaller of two figures: what the system has free and what the
 * process's own limits leave. Both are read afresh at each check unless an override is set.
 * Nothing is reserved, so the answer holds only for that moment.
 */
#include "platform/MemoryGuard.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/Exceptions.h"

namespace {

std::optional<uint64_t> g_override;

// The largest value, so that std::min passes over a figure that could not be had.
constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();

// MemAvailable plus SwapFree from /proc/meminfo, or kUnknown when it cannot
// be read (then only the process limits count).
uint64_t SystemAvailable()
{
    FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f)
        return kUnknown;
    uint64_t available = 0, swapFree = 0;
    bool haveAvailable = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            available = uint64_t(kb) * 1024;
            haveAvailable = true;
        } else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) {
            swapFree = uint64_t(kb) * 1024;
        }
    }
    std::fclose(f);
    // Swap alone would understate the room, so without MemAvailable the whole figure is unknown.
    return haveAvailable ? available + swapFree : kUnknown;
}

// Room left under one resource limit, given what the process uses of it.
uint64_t RoomUnder(int resource, uint64_t used)
{
    struct rlimit lim {};
    if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    const uint64_t limit = uint64_t(lim.rlim_cur);
    // Unsigned: 80 - 100 would wrap to a huge room, so use at or above the limit gives 0.
    return limit > used ? limit - used : 0;
}

uint64_t ProcessRoom()
{
    // /proc/self/statm: total program size and data+stack, in pages.
    unsigned long long sizePages = 0, residentPages = 0, sharedPages = 0, textPages = 0, libPages = 0,
                       dataPages = 0;
    FILE* f = std::fopen("/proc/self/statm", "re");
    if (f) {
        if (std::fscanf(f, "%llu %llu %llu %llu %llu %llu", &sizePages, &residentPages, &sharedPages,
                        &textPages, &libPages, &dataPages) != 6)
            sizePages = dataPages = 0;
        std::fclose(f);
    }
    const long page = sysconf(_SC_PAGESIZE);
    const uint64_t pageSize = page > 0 ? uint64_t(page) : 4096;
    return std::min(RoomUnder(RLIMIT_AS, uint64_t(sizePages) * pageSize),
                    RoomUnder(RLIMIT_DATA, uint64_t(dataPages) * pageSize));
}

}  // namespace

namespace MemoryGuard {

uint64_t Available()
{
    // Tests for presence, not value: an override of 0 holds and refuses any request above 0 bytes.
    if (g_override)
        return *g_override;
    return std::min(SystemAvailable(), ProcessRoom());
}

void SetAvailableOverride(std::optional<uint64_t> bytes)
{
    g_override = bytes;
}

}  // namespace MemoryGuard

void EnsureMemoryFor(uint64_t bytes)
{
    // A request that exactly equals the room passes; when both figures are unknown, nothing is
    // refused.
    if (bytes > MemoryGuard::Available())
        throw EOutOfMemory();
}
