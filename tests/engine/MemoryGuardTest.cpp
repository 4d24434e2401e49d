// The memory guard: what it refuses, the process's address-space limit
// (in a child process), and the room in a control group, read from a
// made-up folder laid out as /proc and /sys are: no real control group is
// touched.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"

namespace {

// What CgroupRoom answers when no limit applies. As the largest 64-bit value it gives way to a
// real limit wherever the smaller of two is taken.
constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();
constexpr uint64_t MB = uint64_t(1) << 20;

// The files of one made-up system: relative path -> first line.
using TFiles = std::vector<std::pair<std::string, std::string>>;

// Lays out a system's files in a folder of its own, which dir_ owns, so the object must live for
// as long as the guard reads under Root().
class FakeSystem {
public:
    explicit FakeSystem(const TFiles& files)
    {
        // An ofstream creates no folders, so the parents come first. The check is an EXPECT
        // because the ASSERT macros return from the function, which a constructor does not allow.
        for (const auto& [path, text] : files) {
            const std::filesystem::path full = dir_.FilePath(path);
            std::filesystem::create_directories(full.parent_path());
            std::ofstream file(full, std::ios::binary);
            file << text << "\n";
            EXPECT_TRUE(file.good());
        }
    }
    std::string Root() const { return dir_.Path(); }

private:
    TTempFolder dir_;
};

// The room the guard reports while it lives.
struct MemoryOverride {
    // The end of the scope clears the override, also when an exception leaves it. It goes back to
    // none, not to an earlier value, so two of these must not be nested.
    explicit MemoryOverride(uint64_t bytes) { MemoryGuard::SetAvailableOverride(bytes); }
    ~MemoryOverride() { MemoryGuard::SetAvailableOverride(std::nullopt); }
};

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

TEST(MemoryGuard, TakesTheRoomLeftInTheProcesssControlGroup)
{
    const std::string v2 = "sys/fs/cgroup";
    const std::string v1 = "sys/fs/cgroup/memory";
    struct Case {
        const char* name;
        TFiles files;
        // The expected answer in bytes, already less the use.
        uint64_t room;
    };
    // Where several groups apply, the tightest counts: the unit inside the slice has no limit of
    // its own, yet gets the slice's 512 - 500 = 12 MB. With 200 used of 100, a plain unsigned
    // subtraction would wrap to a huge room, hence the expected 0.
    const Case cases[] = {
        {"v2: the group's limit less its use",
         {{"proc/self/cgroup", "0::/app.slice/korina.service"},
          {v2 + "/app.slice/korina.service/memory.max", Number(1024 * MB)},
          {v2 + "/app.slice/korina.service/memory.current", Number(300 * MB)}},
         724 * MB},
        {"v2: no limit", {{"proc/self/cgroup", "0::/a"}, {v2 + "/a/memory.max", "max"}}, kNone},
        {"v2: a parent's limit holds for the groups inside",
         {{"proc/self/cgroup", "0::/slice/unit"},
          {v2 + "/slice/unit/memory.max", "max"},
          {v2 + "/slice/unit/memory.current", Number(10 * MB)},
          {v2 + "/slice/memory.max", Number(512 * MB)},
          {v2 + "/slice/memory.current", Number(500 * MB)}},
         12 * MB},
        {"v2: a container's own group at the mount point",
         {{"proc/self/cgroup", "0::/"}, {v2 + "/memory.max", Number(64 * MB)}, {v2 + "/memory.current", "0"}},
         64 * MB},
        {"v2: using more than the limit leaves nothing",
         {{"proc/self/cgroup", "0::/a"}, {v2 + "/a/memory.max", "100"}, {v2 + "/a/memory.current", "200"}},
         0},
        {"v1: limit_in_bytes less usage_in_bytes",
         {{"proc/self/cgroup", "9:cpu,cpuacct:/x\n4:memory:/docker/abc\n0::/"},
          {v1 + "/docker/abc/memory.limit_in_bytes", Number(1024 * MB)},
          {v1 + "/docker/abc/memory.usage_in_bytes", Number(1000 * MB)}},
         24 * MB},
        {"v1: the group's path not mounted here, the mount point's limit",
         {{"proc/self/cgroup", "4:memory:/docker/abc"},
          {v1 + "/memory.limit_in_bytes", Number(256 * MB)},
          {v1 + "/memory.usage_in_bytes", Number(56 * MB)}},
         200 * MB},
        {"v1: no limit is a huge number",
         {{"proc/self/cgroup", "4:memory:/"},
          {v1 + "/memory.limit_in_bytes", "9223372036854771712"},
          {v1 + "/memory.usage_in_bytes", Number(3000 * MB)}},
         9223372036854771712u - 3000 * MB},
        {"hybrid: the unified part without memory, v1 with it",
         {{"proc/self/cgroup", "4:memory:/m\n0::/u"},
          {v2 + "/unified/u/cgroup.procs", "1"},
          {v1 + "/m/memory.limit_in_bytes", Number(128 * MB)},
          {v1 + "/m/memory.usage_in_bytes", "0"}},
         128 * MB},
        {"nothing readable", {}, kNone},
        {"a limit that is no number", {{"proc/self/cgroup", "0::/a"}, {v2 + "/a/memory.max", "lots"}}, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that no file of one case is found by the next. CgroupRoom
        // takes the root as an argument, so the process's own root stays untouched.
        const FakeSystem system(c.files);
        EXPECT_EQ(MemoryGuard::CgroupRoom(system.Root()), c.room);
    }
}

TEST(MemoryGuard, TheLeastOfTheGroupsRoomAndTheSystemsMemoryIsWhatAPictureMayTake)
{
    // Makes a system with both figures, asks the guard and puts the real root back before the
    // folder goes out of scope. The meminfo line counts in kB, hence the division by 1024.
    const auto available = [](uint64_t groupRoom, uint64_t memAvailable) {
        const FakeSystem system({{"proc/self/cgroup", "0::/"},
                                 {"sys/fs/cgroup/memory.max", Number(groupRoom)},
                                 {"sys/fs/cgroup/memory.current", "0"},
                                 {"proc/meminfo", "MemAvailable: " + Number(memAvailable / 1024) + " kB"}});
        MemoryGuard::SetSystemRoot(system.Root());
        const uint64_t bytes = MemoryGuard::Available();
        MemoryGuard::SetSystemRoot(std::nullopt);
        return bytes;
    };
    // Each side is the smaller one once, so an answer that looked at only one of them would fail
    // one of the two lines.
    EXPECT_EQ(available(1024 * MB, 8192 * MB), 1024 * MB);
    EXPECT_EQ(available(8192 * MB, 1024 * MB), 1024 * MB);

    // A 20000 x 20000 picture in a 1 GB container is refused as too little
    // memory, before anything is allocated, instead of a kill.
    const FakeSystem container({{"proc/self/cgroup", "0::/"},
                                {"sys/fs/cgroup/memory.max", Number(1024 * MB)},
                                {"sys/fs/cgroup/memory.current", Number(20 * MB)}});
    MemoryGuard::SetSystemRoot(container.Root());
    // The picture needs 1,600,000,000 bytes, and the group has 1024 - 20 = 1004 MB left, which is
    // 1,052,770,304 bytes. The 100 MB of the next line fit.
    EXPECT_THROW(EnsureMemoryFor(uint64_t(20000) * 20000 * 4), EOutOfMemory);
    EXPECT_NO_THROW(EnsureMemoryFor(100 * MB));
    MemoryGuard::SetSystemRoot(std::nullopt);
}

TEST(MemoryGuard, RefusesWhatDoesNotFit)
{
    EXPECT_GT(MemoryGuard::Available(), uint64_t(16) << 20);
    EXPECT_NO_THROW(EnsureMemoryFor(uint64_t(1) << 20));
    EXPECT_THROW(EnsureMemoryFor(uint64_t(1) << 60), EOutOfMemory);
    {
        MemoryOverride limit(1000);
        // The bound is inclusive: a request for exactly the 1000 bytes of room passes, and one
        // byte more is refused.
        EXPECT_EQ(MemoryGuard::Available(), 1000u);
        EXPECT_NO_THROW(EnsureMemoryFor(1000));
        EXPECT_THROW(EnsureMemoryFor(1001), EOutOfMemory);
    }
    // Passes only once the override is gone, as 1 MB is far above its 1000 bytes.
    EXPECT_NO_THROW(EnsureMemoryFor(uint64_t(1) << 20));
}

TEST(MemoryGuard, RespectsTheAddressSpaceLimit)
{
    // In a child process, so that the limit does not stay on the tests.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit lim {};
        getrlimit(RLIMIT_AS, &lim);
        // The first field of statm is the whole virtual size in pages, the quantity that RLIMIT_AS
        // limits.
        long pages = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            fclose(f);
        }
        const uint64_t used = uint64_t(pages) * uint64_t(sysconf(_SC_PAGESIZE));
        // Leaves 256 MB above what the child has mapped already; a fixed limit could lie below the
        // present use and make every later allocation fail.
        lim.rlim_cur = rlim_t(used + (uint64_t(256) << 20));
        // The soft limit may not pass the hard one. Status 3 tells the parent that the limit could
        // not be set, which is a skip and not a failure.
        if (lim.rlim_max != RLIM_INFINITY && lim.rlim_cur > lim.rlim_max)
            _exit(3);
        if (setrlimit(RLIMIT_AS, &lim) != 0)
            _exit(3);
        const uint64_t room = MemoryGuard::Available();
        bool refused = false;
        try {
            EnsureMemoryFor(uint64_t(512) << 20);
        } catch (const EOutOfMemory&) {
            refused = true;
        }
        // The child reports through its exit status alone, since a failed expectation in it would
        // not reach the parent's results. _exit also keeps it from running the exit handlers and
        // flushing the output buffers copied from the parent. The 512 MB asked for are twice the
        // room, so they must be refused.
        _exit(room <= (uint64_t(256) << 20) && room > 0 && refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False when a signal ended the child; the exit status read below has a meaning only after a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "cannot set an address-space limit here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
