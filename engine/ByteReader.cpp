/*
 * Hands out bytes from memory or from a stream through one cursor, pos_, counted from the place
 * where the reader began. Takes and peeks are checked against size_ first, then answered with a
 * pointer into the memory or by Fill, which keeps a window of the stream in buffer_. ReadStream
 * remembers where it left the stream, so reads that follow one another need no seek. While reading
 * goes on, the stream should therefore be moved by the reader alone.
 */
#include "engine/ByteReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/Exceptions.h"
#include "engine/Streams.h"

void TByteReader::RaiseReadError()
{
    throw EReadError();
}

void TByteReader::PastEnd() const
{
    pastEnd_();
    throw EReadError();  // a handler that did not raise
}

// Null data counts as zero bytes whatever size says, so a take of one byte or more raises before
// the null stream_ could be used.
TByteReader::TByteReader(const uint8_t* data, size_t size, TPastEnd pastEnd)
    : pastEnd_(pastEnd), size_(data ? size : 0), memory_(data)
{
}

TByteReader::TByteReader(TStream& stream, TPastEnd pastEnd) : stream_(&stream), pastEnd_(pastEnd)
{
    start_ = stream.Position();
    const uint8_t* inPlace = nullptr;
    int64_t size = 0;
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        inPlace = memory->Memory();
        size = memory->Size();
    } else if (auto* bytes = dynamic_cast<TSpanStream*>(&stream)) {
        inPlace = bytes->Bytes();
        size = bytes->Size();
    } else {
        size = stream.Size();
    }
    // A position past the end gives zero bytes; the plain difference would be negative and turn
    // into a huge unsigned size.
    size_ = start_ < size ? uint64_t(size - start_) : 0;
    if (inPlace)
        memory_ = size_ > 0 ? inPlace + start_ : inPlace;
    else
        streamAt_ = 0;
}

void TByteReader::Read(void* out, size_t n)
{
    Check(n);
    auto* to = static_cast<uint8_t*>(out);
    if (memory_ || n < kReadAhead) {
        std::memcpy(to, Take(n), n);
        return;
    }
    // A large part goes straight where it is wanted, after what the
    // buffer holds of it.
    size_t done = 0;
    // With bytes 0 to 65535 buffered, pos_ at 65000 and n = 100000, 536 bytes come from the buffer
    // and 99464 from the stream.
    if (pos_ >= bufferFrom_ && pos_ < bufferFrom_ + bufferHave_) {
        done = std::min(n, size_t(bufferFrom_ + bufferHave_ - pos_));
        std::memcpy(to, buffer_.data() + (pos_ - bufferFrom_), done);
    }
    if (ReadStream(pos_ + done, to + done, n - done) < n - done)
        PastEnd();  // the stream is shorter than it said
    pos_ += n;
}

uint16_t TByteReader::Le16()
{
    const uint8_t* b = Take(2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t TByteReader::Le32()
{
    const uint8_t* b = Take(4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t TByteReader::Be32()
{
    const uint8_t* b = Take(4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

void TByteReader::Skip(uint64_t n)
{
    Check(n);
    pos_ += n;
}

void TByteReader::SkipTo(uint64_t pos)
{
    if (pos > size_)
        PastEnd();
    pos_ = std::max(pos_, pos);
}

void TByteReader::Seek(uint64_t pos)
{
    if (pos > size_)
        PastEnd();
    pos_ = pos;
}

bool TByteReader::ReadAt(uint64_t at, uint8_t* out, size_t count) noexcept
{
    // The first test keeps size_ - at from wrapping round.
    if (at > size_ || count > size_ - at)
        return false;
    try {
        pos_ = at;
        Read(out, count);
        return true;
    } catch (...) {
        return false;
    }
}

void TByteReader::Finish()
{
    pos_ = size_;
    if (stream_)
        stream_->Seek(start_ + int64_t(size_), TSeekOrigin::soBeginning);
    streamAt_ = -1;
}

size_t TByteReader::ReadStream(uint64_t at, uint8_t* out, size_t n)
{
    // After Finish streamAt_ is -1, which matches no place, so the next read seeks.
    if (streamAt_ != int64_t(at)) {
        stream_->Seek(start_ + int64_t(at), TSeekOrigin::soBeginning);
        streamAt_ = int64_t(at);
    }
    size_t done = 0;
    while (done < n) {
        // The stream's Read counts in int32_t, so a larger request goes in several parts.
        const size_t chunk = std::min<size_t>(n - done, size_t(std::numeric_limits<int32_t>::max()));
        const int32_t got = stream_->Read(out + done, int32_t(chunk));
        if (got <= 0)
            break;
        done += size_t(got);
    }
    streamAt_ += int64_t(done);
    return done;
}

const uint8_t* TByteReader::Fill(size_t n)
{
    if (pos_ >= bufferFrom_ && pos_ + n <= bufferFrom_ + bufferHave_)
        return buffer_.data() + (pos_ - bufferFrom_);
    // What the buffer holds from pos_ on stays; the rest is read after it,
    // a little more than asked so that small takes do not each cost a read.
    size_t kept = 0;
    if (pos_ >= bufferFrom_ && pos_ < bufferFrom_ + bufferHave_) {
        kept = size_t(bufferFrom_ + bufferHave_ - pos_);
        // With bytes 0 to 65535 held, pos_ at 65530 and n = 10, the last 6 bytes move to the front
        // and reading goes on at 65536.
        std::memmove(buffer_.data(), buffer_.data() + (pos_ - bufferFrom_), kept);
    }
    const size_t want = size_t(std::min<uint64_t>(size_ - pos_, std::max(n, kReadAhead)));
    if (buffer_.size() < want)
        buffer_.resize(want);
    bufferFrom_ = pos_;
    // Set before the read, so that if the stream raises the buffer still describes just the kept
    // bytes.
    bufferHave_ = kept;
    bufferHave_ += ReadStream(pos_ + kept, buffer_.data() + kept, want - kept);
    if (bufferHave_ < n)
        PastEnd();  // the stream is shorter than it said
    return buffer_.data();
}
