#include "engine/MemoryGuard.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "engine/Exceptions.h"

namespace {

std::optional<uint64_t> g_override;
std::mutex g_rootLock;
std::string g_root = "/";

constexpr uint64_t kUnknown = std::numeric_limits<uint64_t>::max();

std::string Root()
{
    const std::lock_guard lock(g_rootLock);
    return g_root;
}

// MemAvailable plus SwapFree from /proc/meminfo, or kUnknown when it cannot
// be read (then only the process limits count).
uint64_t SystemAvailable(const std::string& root)
{
    FILE* f = std::fopen((root + "proc/meminfo").c_str(), "re");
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
    return haveAvailable ? available + swapFree : kUnknown;
}

// Room left under one resource limit, given what the process uses of it.
uint64_t RoomUnder(int resource, uint64_t used)
{
    struct rlimit lim {};
    if (getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    const uint64_t limit = uint64_t(lim.rlim_cur);
    return limit > used ? limit - used : 0;
}

uint64_t ProcessRoom(const std::string& root)
{
    // /proc/self/statm: total program size and data+stack, in pages.
    unsigned long long sizePages = 0, residentPages = 0, sharedPages = 0, textPages = 0, libPages = 0,
                       dataPages = 0;
    FILE* f = std::fopen((root + "proc/self/statm").c_str(), "re");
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

// The first line of a small file, without its line end; nothing when it
// cannot be read.
std::optional<std::string> FirstLine(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f)
        return std::nullopt;
    char line[256];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read)
        return std::nullopt;
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A byte count as the control group files write it; "max" and anything
// unreadable are no limit.
uint64_t Bytes(const std::optional<std::string>& text)
{
    if (!text || text->empty() || text->size() > 20)
        return kUnknown;
    uint64_t value = 0;
    for (const char c : *text) {
        if (c < '0' || c > '9')
            return kUnknown;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (kUnknown - digit) / 10)
            return kUnknown;
        value = value * 10 + digit;
    }
    return value;
}

// The least room under the limit files of the group at `path` below the
// hierarchy's mount point and of every group above it up to the mount
// point itself (a limit set on a parent, such as a systemd slice, holds
// for the groups inside).
uint64_t RoomInGroups(const std::string& mount, std::string path, const char* limitFile,
                      const char* usageFile)
{
    uint64_t room = kUnknown;
    for (;;) {
        const std::string folder = mount + path;
        const uint64_t limit = Bytes(FirstLine(folder + "/" + limitFile));
        if (limit != kUnknown) {
            const uint64_t used = Bytes(FirstLine(folder + "/" + usageFile));
            room = std::min(room, used == kUnknown ? limit : limit > used ? limit - used : 0);
        }
        const size_t slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos)
            return room;
        path.erase(slash);
    }
}

}  // namespace

namespace MemoryGuard {

uint64_t CgroupRoom(const std::string& rootFolder)
{
    const std::string root = rootFolder.empty() || rootFolder.back() != '/' ? rootFolder + "/" : rootFolder;
    FILE* f = std::fopen((root + "proc/self/cgroup").c_str(), "re");
    if (!f)
        return kUnknown;
    uint64_t room = kUnknown;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        // hierarchy-id:controllers:path; v2's line has no controllers.
        std::string text(line);
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t first = text.find(':');
        const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = text.substr(first + 1, second - first - 1);
        std::string path = text.substr(second + 1);
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        if (controllers.empty()) {
            // v2, or the unified part of a hybrid layout.
            for (const char* mount : {"sys/fs/cgroup", "sys/fs/cgroup/unified"})
                room = std::min(room, RoomInGroups(root + mount, path, "memory.max", "memory.current"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            room = std::min(room, RoomInGroups(root + "sys/fs/cgroup/memory", path, "memory.limit_in_bytes",
                                               "memory.usage_in_bytes"));
        }
    }
    std::fclose(f);
    return room;
}

uint64_t Available()
{
    if (g_override)
        return *g_override;
    const std::string root = Root();
    return std::min({SystemAvailable(root), ProcessRoom(root), CgroupRoom(root)});
}

void SetAvailableOverride(std::optional<uint64_t> bytes)
{
    g_override = bytes;
}

void SetSystemRoot(std::optional<std::string> root)
{
    std::string folder = root.value_or("/");
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::lock_guard lock(g_rootLock);
    g_root = std::move(folder);
}

}  // namespace MemoryGuard

void EnsureMemoryFor(uint64_t bytes)
{
    if (bytes > MemoryGuard::Available())
        throw EOutOfMemory();
}
