/*
 * Sets up the process for fuzzing and feeds input to readers either as a stream in uneven pieces
 * or through a nameless file that is refilled for each input.
 */
#include "FuzzSetup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ErrorText.h"
#include "engine/MemoryGuard.h"

void FuzzSetup()
{
    MemoryGuard::SetAvailableOverride(kFuzzMemory);
    // What a handler lets out would otherwise go to standard error or, where
    // the application object is linked, to its report.
    SetHandlerExceptionReport([](std::exception_ptr) {});
}

// Asked for 10000 bytes of a 5000-byte input, successive calls give 4093, 907, then 0.
int32_t TPiecewiseStream::Read(void* buffer, int32_t count)
{
    // Uneven pieces: a reader must not rely on getting what it asked for.
    const int64_t n = std::min<int64_t>({count, 4093, size_ - pos_});
    if (n <= 0)
        return 0;
    std::memcpy(buffer, data_ + pos_, size_t(n));
    pos_ += n;
    return int32_t(n);
}

int64_t TPiecewiseStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                         : origin == TSeekOrigin::soCurrent ? pos_
                                                            : size_;
    // Only the lower end is clamped; past the end, Read gives 0.
    pos_ = std::max<int64_t>(0, base + offset);
    return pos_;
}

TFuzzFile::TFuzzFile()
{
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/korina-fuzz-XXXXXX";
    fd_ = mkstemp(name.data());
    // The open descriptor keeps the file alive once its name is gone.
    if (fd_ < 0 || unlink(name.c_str()) != 0)
        std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

TFuzzFile::~TFuzzFile()
{
    close(fd_);
}

void TFuzzFile::Hold(const uint8_t* data, size_t size)
{
    // Emptied first, or a shorter input would keep the last one's tail.
    if (ftruncate(fd_, 0) != 0)
        std::abort();
    // pwrite may write less than asked, so it goes on from where it stopped.
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    // The input's number serves as seconds: 1, then 2; the access time stays.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(++inputs_), 0}};
    if (futimens(fd_, times) != 0)
        std::abort();
}
