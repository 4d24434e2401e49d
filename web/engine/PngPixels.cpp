#include "web/engine/PngPixels.h"

#include <algorithm>
#include <cstring>

#include "engine/PngDecode.h"
#include "engine/Streams.h"

namespace {

// The page's bytes as a stream, read where they are.
class TBytesStream : public TStream {
public:
    TBytesStream(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        const int64_t n = std::clamp<int64_t>(int64_t(size_) - at_, 0, std::max(count, 0));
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

class TPixels : public IPngPixels {
public:
    explicit TPixels(TPngPixels& out) : out_(out) {}
    void Allocate(int32_t width, int32_t height) override
    {
        out_.width = width;
        out_.height = height;
        out_.pixels.resize(size_t(width) * size_t(height) * 4);
    }
    uint8_t* ScanLine(int32_t y) override { return out_.pixels.data() + size_t(y) * size_t(out_.width) * 4; }

private:
    TPngPixels& out_;
};

}  // namespace

TPngPixels DecodePng(const uint8_t* data, uint32_t size)
{
    TBytesStream stream(data, size);
    TPngPixels out;
    TPixels pixels(out);
    out.alpha = ReadPngPixels(stream, pixels);
    return out;
}
