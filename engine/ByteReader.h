// The one read-only byte stream of the decoders: bytes taken in order, with
// skips, a look ahead and reads at a place, from memory or from a stream's
// position on, every read checked against the end. The BMP and PNG decoders
// and the GIF walk read through it; TSpanStream (engine/Streams.h) gives
// bytes held elsewhere (the web page's) as a stream to the readers that
// want one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TStream;

class TByteReader {
public:
    // What a read past the end raises (it must raise); EReadError unless
    // the caller says.
    using TPastEnd = void (*)();
    [[noreturn]] static void RaiseReadError();

    // Over bytes in memory, read in place; they must outlive the reader.
    TByteReader(const uint8_t* data, size_t size, TPastEnd pastEnd = RaiseReadError);
    // Over a stream from its position to its end. A memory stream (and a
    // TSpanStream) is read in place and its position left alone; any other
    // through a buffer that holds what the caller takes at once plus some
    // read-ahead, so that many small reads cost one read of the stream.
    explicit TByteReader(TStream& stream, TPastEnd pastEnd = RaiseReadError);
    TByteReader(const TByteReader&) = delete;
    TByteReader& operator=(const TByteReader&) = delete;

    // The bytes there are, and the place of the next one, from the start.
    uint64_t Size() const { return size_; }
    uint64_t Pos() const { return pos_; }
    uint64_t Left() const { return size_ - pos_; }

    // The next n bytes, valid until the next call; past the end raises.
    // Inline: the decoders take a few bytes at a time.
    const uint8_t* Take(uint64_t n)
    {
        const uint8_t* p = Peek(n);
        pos_ += n;
        return p;
    }
    // The same without moving on.
    const uint8_t* Peek(uint64_t n)
    {
        Check(n);
        return memory_ ? memory_ + pos_ : Fill(size_t(n));
    }
    void Read(void* out, size_t n);
    uint8_t Byte() { return *Take(1); }
    uint16_t Le16();
    uint32_t Le32();
    uint32_t Be32();

    void Skip(uint64_t n);
    // Moves forward to pos; a place already passed leaves the reader where
    // it is, a place past the end raises.
    void SkipTo(uint64_t pos);
    // Moves to pos, forward or back; past the end raises.
    void Seek(uint64_t pos);

    // Copies count bytes from `at` without raising, for readers called from
    // C libraries: false when there are fewer or the stream fails. Leaves
    // the reader after them.
    bool ReadAt(uint64_t at, uint8_t* out, size_t count) noexcept;

    // Leaves the stream at the end of the bytes: the whole rest counts as
    // read.
    void Finish();

private:
    static constexpr size_t kReadAhead = 64 * 1024;

    [[noreturn]] void PastEnd() const;
    void Check(uint64_t n) const
    {
        if (n > size_ - pos_)
            PastEnd();
    }
    // n bytes from pos_ on, contiguous in the buffer; n is within the rest.
    const uint8_t* Fill(size_t n);
    // Reads straight from the stream at `at` (from the start); the bytes got.
    size_t ReadStream(uint64_t at, uint8_t* out, size_t n);

    TStream* stream_ = nullptr;
    TPastEnd pastEnd_;
    int64_t start_ = 0;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    const uint8_t* memory_ = nullptr;  // the bytes in place, or null
    std::vector<uint8_t> buffer_;
    uint64_t bufferFrom_ = 0;  // the place of the buffer's first byte
    size_t bufferHave_ = 0;
    int64_t streamAt_ = -1;  // where the stream is, from the start; -1 unknown
};
