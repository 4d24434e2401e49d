#include "export/PageFile.h"

#include <QSaveFile>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exceptions.h"

// The page writer on its own: the command line saves pages without the
// export command's progress bar.

namespace {

bool WriteAll(QSaveFile& file, const std::string& text)
{
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// Delayed write errors (a full disk found at write-back, a lost network
// file system) surface only here. File systems without fsync say EINVAL.
bool SyncToDisk(QSaveFile& file)
{
    return ::fsync(file.handle()) == 0 || errno == EINVAL;
}

class TFileHandle {
public:
    explicit TFileHandle(int fd) : fd_(fd) {}
    ~TFileHandle() { ::close(fd_); }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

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

}  // namespace

bool FolderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM;
}

TInPlaceCalls SystemInPlaceCalls()
{
    return {::pwrite, ::posix_fallocate};
}

void WritePageInPlace(const std::string& fileName, const TTextArtPage& page, const TInPlaceCalls& calls)
{
    // Read as well as written: the old page is kept to be put back.
    const int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw EFCreateError(fileName);
    const TFileHandle file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw EFCreateError(fileName);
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

void WritePageFile(const std::string& fileName, const TTextArtPage& page)
{
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only on commit, so a failure anywhere leaves the previous
    // file as it was; an uncommitted temporary is removed when `file` goes.
    // In a folder that refuses new files, an existing file that the user
    // may write is written in place instead, as a plain save would, but
    // without cutting it (QSaveFile's own fallback empties the file when it
    // opens it, and knows only EACCES). An empty name would make it pick a
    // temporary elsewhere.
    if (fileName.empty())
        throw EFCreateError(fileName);
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly)) {
        // The error of the temporary's creation, which Qt leaves in errno.
        if (FolderRefusesNewFiles(errno)) {
            WritePageInPlace(fileName, page);
            return;
        }
        throw EFCreateError(fileName);
    }

    bool ok = WriteAll(file, page.Header);
    for (const std::string& line : page.Lines) {
        if (!ok)
            break;
        ok = WriteAll(file, line);
    }
    // commit() does not notice a failure of the final flush of its buffer
    // (a short write then ends up as the new file), nor an error that only
    // fsync reports, so both are checked here first.
    ok = ok && WriteAll(file, page.Footer) && file.flush() && SyncToDisk(file);
    if (!ok) {
        file.cancelWriting();
        throw EWriteError(fileName);
    }
    if (!file.commit())
        throw EWriteError(fileName);
}
