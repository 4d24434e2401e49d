// The bytes of a file the page handed over, as a stream read where they lie:
// the one stream of the web engine's decoders, which read a TStream. Reads
// past the end give fewer bytes; writing gives none.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/Streams.h"

class TBytesStream final : public TStream {
public:
    TBytesStream(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        const int64_t n = std::clamp<int64_t>(size_ - at_, 0, std::max(count, 0));
        if (n > 0)
            std::memcpy(buffer, data_ + at_, size_t(n));
        at_ += n;
        return int32_t(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? at_
                                                                : size_;
        at_ = std::clamp<int64_t>(base + offset, 0, size_);
        return at_;
    }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t at_ = 0;
};
