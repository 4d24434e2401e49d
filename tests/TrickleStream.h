// A stream that hands out at most a few bytes per read, as a pipe, a slow
// device or a file stream may: readers must not count on whole reads. It
// counts the reads, for readers that must not make one per field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/Streams.h"

class TTrickleStream : public TStream {
public:
    explicit TTrickleStream(std::vector<uint8_t> bytes, int32_t bytesPerRead = 7)
        : bytes_(std::move(bytes)), bytesPerRead_(bytesPerRead)
    {
    }
    int32_t Read(void* buffer, int32_t count) override
    {
        ++reads_;
        const int64_t n = std::min<int64_t>({count, bytesPerRead_, int64_t(bytes_.size()) - pos_});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
        pos_ += n;
        return int32_t(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? pos_
                                                                : int64_t(bytes_.size());
        pos_ = std::max<int64_t>(0, base + offset);
        return pos_;
    }

    int64_t Reads() const { return reads_; }

private:
    std::vector<uint8_t> bytes_;
    int64_t bytesPerRead_;
    int64_t pos_ = 0;
    int64_t reads_ = 0;
};
