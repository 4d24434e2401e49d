/*
 * Implements byte streams over a file descriptor, over borrowed bytes and over a growable owned
 * block. The base class builds its size query and its whole-or-throw transfers from the virtual
 * Read, Write and Seek, so each kind of stream supplies just those. The memory stream keeps size,
 * capacity and position apart: Reserve alone allocates, and both Write and the Room-then-Commit
 * pair rely on it before bytes land in the block.
 */
#include "engine/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/Exceptions.h"
#include "engine/LargeMemory.h"

int64_t TStream::Size()
{
    const int64_t pos = Position();
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count)
{
    // A failed transfer has already moved the position by the bytes that did get through; a count
    // of zero or less does nothing.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError();
}

// --- bytes held elsewhere ---

int32_t TSpanStream::Read(void* buffer, int32_t count)
{
    // Seek keeps the position within the bytes, so the upper bound is never negative. With size
    // 10, position 8 and count 5 this copies 2.
    const int64_t n = std::clamp<int64_t>(size_ - position_, 0, std::max(count, 0));
    if (n > 0)
        std::memcpy(buffer, data_ + position_, size_t(n));
    position_ += n;
    return int32_t(n);
}

int64_t TSpanStream::Seek(int64_t offset, TSeekOrigin origin)
{
    // With size 10 and position 6, soCurrent with offset 100 adds only 4 and lands on 10; offset
    // -100 is cut to -6 and lands on 0.
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? position_
                                                            : size_;
    // Clamped before the sum can overflow.
    position_ = offset < 0 ? std::max<int64_t>(0, base + std::max(offset, -base))
                           : base + std::min(offset, size_ - base);
    return position_;
}

// --- file stream ---

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName)
{
    if (mode == fmCreate) {
        fd_ = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw EFCreateError(fileName);
        return;
    }
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Opening a directory read-only succeeds, so fstat has to turn it away. The descriptor is
    // closed here because the destructor does not run when a constructor throws.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        throw EFOpenError(fileName);
}

TFileStream::~TFileStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // An error after some bytes returns those bytes; with none read, 0 (end) or -1 (error)
        // passes through.
        if (n <= 0)
            return done > 0 ? done : int32_t(n);
        done += int32_t(n);
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, static_cast<const char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // An error shows as a short count, not as -1, which WriteBuffer turns into EWriteError.
        if (n <= 0)
            break;
        done += int32_t(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    return ::lseek(fd_, offset, whence);
}

// --- memory stream ---

void TFreeLarge::operator()(uint8_t* block) const
{
    FreeLarge(block);
}

void TMemoryStream::Reserve(int64_t capacity)
{
    if (capacity <= capacity_)
        return;
    if (capacity < 0 || uint64_t(capacity) > SIZE_MAX)
        throw EOutOfMemory();
    // A decoded photograph lands here: large blocks come in large pages.
    TLargeBlock bigger(static_cast<uint8_t*>(AllocateLarge(uint64_t(capacity))));
    // The old block is replaced only after the new one is allocated and filled, so a failure
    // leaves the content intact.
    if (!bigger)
        throw EOutOfMemory();
    if (size_ > 0)
        std::memcpy(bigger.get(), data_.get(), size_t(size_));
    data_ = std::move(bigger);
    capacity_ = capacity;
}

uint8_t* TMemoryStream::Room(int64_t count)
{
    if (count < 0 || position_ > INT64_MAX - count)
        throw EOutOfMemory();
    Reserve(position_ + count);
    return data_.get() + position_;
}

void TMemoryStream::Commit(int64_t count)
{
    if (count <= 0)
        return;
    // Zeroing waits until here so that an uncommitted Room changes nothing; it stops at position_,
    // before the caller's bytes.
    if (position_ > size_)  // a seek past the end leaves a gap of zeros
        std::memset(data_.get() + size_, 0, size_t(position_ - size_));
    position_ += count;
    size_ = std::max(size_, position_);
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        size = 0;
    if (size > capacity_)
        Reserve(size);
    // Shrinking keeps the block and its old bytes, so growing again must clear them: from 10 to 4
    // and back, bytes 4 to 9 read as zero.
    if (size > size_)
        std::memset(data_.get() + size_, 0, size_t(size - size_));
    size_ = size;
    position_ = std::min(position_, size_);
}

void TMemoryStream::Clear()
{
    data_.reset();
    size_ = capacity_ = position_ = 0;
}

TLargeBlock TMemoryStream::TakeMemory() noexcept
{
    // Capacity must drop to 0 with the block gone, or the next Write would skip Reserve and copy
    // to a null pointer.
    size_ = capacity_ = position_ = 0;
    return std::move(data_);
}

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    if (count <= 0 || position_ >= size_)
        return 0;
    const int64_t n = std::min<int64_t>(count, size_ - position_);
    std::memcpy(buffer, data_.get() + position_, size_t(n));
    position_ += n;
    return int32_t(n);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    if (count <= 0)
        return 0;
    const int64_t end = position_ + count;
    // Growing by half plus 4096 keeps small writes from reallocating each time: capacity goes 0,
    // 4096, 10240.
    if (end > capacity_)
        Reserve(std::max(end, capacity_ + capacity_ / 2 + 4096));
    if (position_ > size_)  // a seek past the end leaves a gap of zeros
        std::memset(data_.get() + size_, 0, size_t(position_ - size_));
    std::memcpy(data_.get() + position_, buffer, size_t(count));
    position_ = end;
    size_ = std::max(size_, end);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? position_
                                                            : size_;
    // Only the lower end is clamped: a position past the end is allowed, Read then gives 0 and a
    // write fills the gap.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}
