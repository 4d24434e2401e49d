#include "export/PageFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Exceptions.h"
#include "platform/FileNames.h"

// The page writer on its own: the command line saves pages without the
// export command's progress bar.

namespace {

class TFileHandle {
public:
    explicit TFileHandle(int fd) : fd_(fd) {}
    ~TFileHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Writes the file's bytes in order through fd; false on a failed write.
using TBody = std::function<bool(int fd)>;

bool WriteAllTo(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The page in writes of about 64 KB rather than one per line.
TBody PageBody(const TTextArtPage& page)
{
    return [&page](int fd) {
        constexpr size_t kChunk = 64 * 1024;
        std::string chunk;
        chunk.reserve(kChunk + page.Header.size());
        const auto put = [&](const std::string& bytes) {
            chunk += bytes;
            if (chunk.size() < kChunk)
                return true;
            const bool ok = WriteAllTo(fd, chunk);
            chunk.clear();
            return ok;
        };
        bool ok = put(page.Header);
        for (const std::string& line : page.Lines) {
            if (!ok)
                break;
            ok = put(line);
        }
        return ok && put(page.Footer) && WriteAllTo(fd, chunk);
    };
}

// Delayed write errors (a full disk found at write-back, a lost network
// file system) surface only here. File systems without fsync say EINVAL.
bool SyncToDisk(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// The rename itself is durable only once the folder is.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        static_cast<void>(::fsync(fd));
        ::close(fd);
    }
}

// A reader that went away makes write(2) fail with EPIPE instead of
// killing the program, as the signal would.
class TNoPipeSignal {
public:
    TNoPipeSignal()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~TNoPipeSignal()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            static_cast<void>(sigtimedwait(&pipe_, nullptr, &now));
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    TNoPipeSignal(const TNoPipeSignal&) = delete;
    TNoPipeSignal& operator=(const TNoPipeSignal&) = delete;

private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool wasPending_ = false;
};

enum class TKind { Missing, Regular, Other };

struct TTarget {
    std::string path;  // the links followed: what a replacement renames over
    TKind kind = TKind::Missing;
    mode_t mode = 0;
};

// Where the name leads. The links are followed by reading them, since the
// folder of the last one is where the replacement is made; a name whose
// file is not the one the kernel reaches through it (a /proc link such as
// /dev/stdout's) is taken as not a regular file: it is written into.
TTarget ResolveTarget(const std::string& fileName)
{
    TTarget target{fileName};
    for (int hop = 0; hop < 40; ++hop) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.path.c_str(), buffer, sizeof buffer);
        if (n <= 0 || size_t(n) >= sizeof buffer)
            break;
        const std::string link(buffer, size_t(n));
        const size_t slash = target.path.find_last_of('/');
        target.path = link.front() == '/' || slash == std::string::npos
                          ? link
                          : target.path.substr(0, slash + 1) + link;
    }
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) {
        // Missing: made. Unreachable (a loop of links, a path through a
        // file, no permission): opening it says which, and nothing is
        // replaced.
        if (errno != ENOENT)
            target.kind = TKind::Other;
        return target;
    }
    target.mode = st.st_mode;
    struct stat resolved {};
    const bool same = ::stat(target.path.c_str(), &resolved) == 0 && resolved.st_dev == st.st_dev &&
                      resolved.st_ino == st.st_ino;
    target.kind = S_ISREG(st.st_mode) && same ? TKind::Regular : TKind::Other;
    return target;
}

// Writes into what the name opens, as a shell's `>` does: a device or a
// FIFO takes the bytes, a regular file reached through a /proc link is cut
// first.
void WriteInto(const std::string& fileName, const TBody& body)
{
    const TFileHandle file(::open(fileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        throw EFCreateError(fileName);
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(file.Get(), 0) != 0))
        throw EFCreateError(fileName);
    const TNoPipeSignal noPipeSignal;
    if (!body(file.Get()) || (S_ISREG(st.st_mode) && !SyncToDisk(file.Get())))
        throw EWriteError(fileName);
}

// Gives the name to the open file; false with errno (EEXIST among them).
bool LinkTo(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return false;
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;  // no /proc
}

bool LockExclusive(int fd)
{
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// A file under the temporary name: waits for a live writer to be done
// with it, and removes it once it is provably a killed writer's (see
// TemporaryNameOf). True when the name may be tried again; false, with
// EEXIST, for a file of that name that is not ours.
bool ClearTemporary(const std::string& name)
{
    const TFileHandle old(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (old.Get() < 0)
        return errno == ENOENT;  // renamed away meanwhile
    struct stat st {};
    if (::fstat(old.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
        !LockExclusive(old.Get())) {
        errno = EEXIST;
        return false;
    }
    // Locked: its writer is gone. Unless that writer's rename took the
    // name away while this one waited, the name is still that file.
    struct stat now {};
    if (::lstat(name.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        static_cast<void>(::unlink(name.c_str()));
    return true;
}

// Links the locked open file under the temporary name, clearing a killed
// writer's file from it first.
bool LinkTemporary(int fd, const std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (LinkTo(fd, name))
            return true;
        if (errno != EEXIST || !ClearTemporary(name))
            return false;
    }
    return false;
}

// Makes the temporary under its name, for file systems without O_TMPFILE:
// there the name exists during the whole write, locked from the start.
int CreateTemporary(const std::string& name, mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST || !ClearTemporary(name))
                return -1;
            continue;
        }
        // Between the creation and the lock another writer may have taken
        // it for a killed one's and removed it.
        struct stat mine {};
        struct stat named {};
        if (LockExclusive(fd) && ::fstat(fd, &mine) == 0 && ::lstat(name.c_str(), &named) == 0 &&
            mine.st_ino == named.st_ino && mine.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Replaces the regular (or missing) target with what the body writes.
// False, with errno, when the folder refuses new files; raises otherwise.
bool ReplaceAtomically(const std::string& fileName, const TTarget& target, const TBody& body,
                       const TReplaceHooks& hooks)
{
    if (target.kind == TKind::Regular) {
        // The old file's own permissions decide, as for a plain save.
        const int probe = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (probe < 0)
            throw EFCreateError(fileName);
        ::close(probe);
    }
    const std::string folder = FolderOfPath(target.path);
    const std::string temporary = TemporaryNameOf(target.path);
    const mode_t mode = target.kind == TKind::Regular ? (target.mode & 07777) : 0666;
    bool named = false;
    int fd = hooks.namedTemporary ? -1 : ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (hooks.namedTemporary || (fd < 0 && (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL))) {
        fd = CreateTemporary(temporary, mode);
        named = true;
    }
    if (fd < 0) {
        if (FolderRefusesNewFiles(errno))
            return false;
        throw EFCreateError(fileName);
    }
    const TFileHandle file(fd);
    const auto fail = [&]() {
        if (named)
            static_cast<void>(::unlink(temporary.c_str()));
        throw EWriteError(fileName);
    };
    // The mode given at creation passed through the umask.
    if (target.kind == TKind::Regular && ::fchmod(fd, mode) != 0)
        fail();
    if (!body(fd) || !SyncToDisk(fd))
        fail();
    if (!named) {
        if (target.kind == TKind::Missing) {
            if (LinkTo(fd, target.path)) {
                SyncFolder(folder);
                return true;
            }
            if (errno != EEXIST)
                fail();
        }
        if (!LockExclusive(fd) || !LinkTemporary(fd, temporary))
            throw EWriteError(fileName);
    }
    if (hooks.linked)
        hooks.linked();
    if (::rename(temporary.c_str(), target.path.c_str()) != 0) {
        static_cast<void>(::unlink(temporary.c_str()));
        throw EWriteError(fileName);
    }
    SyncFolder(folder);
    return true;
}

// All of `size` bytes at `offset` of the file, across short transfers and
// interruptions: transfer(done, count, at) reads or writes `count` bytes
// of the buffer from its byte `done` on at file offset `at`, and gives the
// bytes moved or -1 with errno, as pread and pwrite do.
template <typename TTransfer>
bool TransferAll(const TTransfer& transfer, size_t size, off_t offset)
{
    for (size_t done = 0; done < size;) {
        const ssize_t n = transfer(done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool WriteAt(const TInPlaceCalls& calls, int fd, const std::string& bytes, off_t offset)
{
    return TransferAll(
        [&](size_t done, size_t size, off_t at) { return calls.write(fd, bytes.data() + done, size, at); },
        bytes.size(), offset);
}

bool ReadAll(int fd, std::string& bytes)
{
    return TransferAll(
        [&](size_t done, size_t size, off_t at) { return ::pread(fd, bytes.data() + done, size, at); },
        bytes.size(), 0);
}

// A write past the process's file size limit fails as a full disk does,
// but the reservation does not see it coming.
bool WithinFileSizeLimit(off_t size)
{
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           rlim_t(size) <= limit.rlim_cur;
}

bool SizeIs(int fd, off_t size)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size == size;
}

// The page's lock against a second writer in place: taken at once, or
// after the holder is done. A file system without locks (ENOLCK) is
// written without one, as before.
void LockPage(int fd, const TInPlaceCalls& calls)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return;
    if (calls.waiting)
        calls.waiting();
    static_cast<void>(LockExclusive(fd));
}

}  // namespace

std::string TemporaryNameOf(const std::string& path)
{
    const std::string folder = FolderOfPath(path);
    return (folder == "/" ? "" : folder) + "/." + LastPartOfPath(path).substr(0, 200) + ".korina-part";
}

bool FolderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM;
}

TInPlaceCalls SystemInPlaceCalls()
{
    return {::pwrite, ::posix_fallocate, {}};
}

void WritePageInPlace(const std::string& fileName, const TTextArtPage& page, const TInPlaceCalls& calls)
{
    // Read as well as written: the old page is kept to be put back.
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw EFCreateError(fileName);
    const TFileHandle file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EFCreateError(fileName);
    LockPage(fd, calls);
    if (::fstat(fd, &st) != 0)
        throw EWriteError(fileName);
    const off_t oldSize = st.st_size;
    off_t newSize = off_t(page.Header.size() + page.Footer.size());
    for (const std::string& line : page.Lines)
        newSize += off_t(line.size());

    std::string old(size_t(oldSize), '\0');
    if (!ReadAll(fd, old))
        throw EWriteError(fileName);
    // Nothing has changed yet. Once the blocks up to the new size are the
    // file's, neither the page nor the old bytes put back need more space
    // (on file systems that overwrite in place; copy-on-write ones may).
    if (!WithinFileSizeLimit(std::max(oldSize, newSize)) || calls.reserve(fd, 0, newSize) != 0) {
        if (!SizeIs(fd, oldSize))
            static_cast<void>(::ftruncate(fd, oldSize));
        throw EWriteError(fileName);
    }

    bool ok = WriteAt(calls, fd, page.Header, 0);
    off_t offset = off_t(page.Header.size());
    for (const std::string& line : page.Lines) {
        if (!ok)
            break;
        ok = WriteAt(calls, fd, line, offset);
        offset += off_t(line.size());
    }
    ok = ok && WriteAt(calls, fd, page.Footer, offset) &&
         (newSize >= oldSize || ::ftruncate(fd, newSize) == 0) && (::fsync(fd) == 0 || errno == EINVAL);
    if (!ok) {
        // The old page back, whole: its bytes and its length.
        if (WriteAt(calls, fd, old, 0) && (SizeIs(fd, oldSize) || ::ftruncate(fd, oldSize) == 0))
            static_cast<void>(::fsync(fd));
        throw EWriteError(fileName);
    }
}

void WritePageFile(const std::string& fileName, const TTextArtPage& page, const TReplaceHooks& hooks)
{
    if (fileName.empty())
        throw EFCreateError(fileName);
    const TTarget target = ResolveTarget(fileName);
    if (target.kind == TKind::Other) {
        WriteInto(fileName, PageBody(page));
        return;
    }
    // In a folder that refuses new files, an existing file that the user
    // may write is written in place instead, as a plain save would, but
    // without cutting it.
    if (!ReplaceAtomically(fileName, target, PageBody(page), hooks)) {
        if (target.kind != TKind::Regular)
            throw EFCreateError(fileName);
        WritePageInPlace(fileName, page);
    }
}

void WriteRegularFile(const std::string& fileName, const std::string& bytes, const TReplaceHooks& hooks)
{
    const TTarget target = fileName.empty() ? TTarget{fileName, TKind::Other} : ResolveTarget(fileName);
    if (target.kind == TKind::Other ||
        !ReplaceAtomically(
            fileName, target, [&bytes](int fd) { return WriteAllTo(fd, bytes); }, hooks))
        throw EFCreateError(fileName);
}
