/*
 * Prepares the process before the first input, then serves borrowed bytes through a stream whose
 * reads and seeks share one position.
 */
#include "FuzzSetup.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Application.h"
#include "platform/MemoryGuard.h"

void FuzzSetup()
{
    MemoryGuard::SetAvailableOverride(kFuzzMemory);
    Application().OnShowException = [](const std::string&) {};
}

int32_t TPiecewiseStream::Read(void* buffer, int32_t count)
{
    // Uneven pieces: a reader must not rely on getting what it asked for.
    const int64_t n = std::min<int64_t>({count, 4093, size_ - pos_});
    // Negative after a seek past the end: size 10 at position 15 gives -5, which size_t would turn
    // into a huge copy.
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
    // Clamped at the start only; a position past the end is kept.
    pos_ = std::max<int64_t>(0, base + offset);
    return pos_;
}
