/*
 * Checks that TByteReader gives the same bytes, positions and errors whether it reads from memory
 * or through a stream, and that TSpanStream keeps its position within its bytes. A computed
 * pattern is the reference: reads are compared with the pattern at the place the sequence should
 * have reached. Streams that give few bytes at a time, or claim more than they hold, drive the
 * buffered path. A reader counts positions from where its stream stood when the reader was made,
 * so the stream is positioned first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TrickleStream.h"
#include "engine/ByteReader.h"
#include "engine/Exceptions.h"
#include "engine/Streams.h"

namespace {

// 200 KB of a pattern, more than the reader's buffer holds at once.
std::vector<uint8_t> Pattern()
{
    std::vector<uint8_t> bytes(200 * 1024);
    // i * 7 alone would repeat after 256 bytes; i / 251 shifts it, so data read from 256 bytes or
    // 64 KB off differs from what is expected.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

// A stream that says it is longer than the bytes it gives.
class TShortStream : public TTrickleStream {
public:
    using TTrickleStream::TTrickleStream;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // Asking for the end gives 1000 and moves nothing; other seeks go to the real stream.
        return origin == TSeekOrigin::soEnd ? 1000 : TTrickleStream::Seek(offset, origin);
    }
};

// The same reads over every source the reader knows: bytes in memory, a
// span stream and a memory stream (both in place), and a stream that gives
// seven bytes a read (through the buffer); each from a starting position.
TEST(ByteReader, EverySourceReadsTheSameAndRaisesAtTheEnd)
{
    const std::vector<uint8_t> bytes = Pattern();
    constexpr int64_t kStart = 3;
    auto memoryStream = std::make_unique<TMemoryStream>();
    memoryStream->Write(bytes.data(), int32_t(bytes.size()));
    TSpanStream span(bytes.data(), bytes.size());
    TTrickleStream trickle(bytes);
    // The readers come from functions because they must be made after the stream is set to kStart.
    const struct {
        const char* name;
        std::function<std::unique_ptr<TByteReader>()> make;
        TStream* stream;
    } sources[] = {
        {"memory",
         [&] { return std::make_unique<TByteReader>(bytes.data() + kStart, bytes.size() - kStart); },
         nullptr},
        {"span stream", [&] { return std::make_unique<TByteReader>(span); }, &span},
        {"memory stream", [&] { return std::make_unique<TByteReader>(*memoryStream); }, memoryStream.get()},
        {"trickle", [&] { return std::make_unique<TByteReader>(trickle); }, &trickle},
    };
    for (const auto& source : sources) {
        if (source.stream)
            source.stream->SetPosition(kStart);
        const auto r = source.make();
        const uint8_t* at = bytes.data() + kStart;
        ASSERT_EQ(r->Size(), bytes.size() - kStart) << source.name;
        // Positions run 1 after Byte, 3 after Le16, still 3 after Peek, 7 after Be32, 8 after Skip
        // and 12 after Le32.
        EXPECT_EQ(r->Byte(), at[0]) << source.name;
        EXPECT_EQ(r->Le16(), at[1] | at[2] << 8) << source.name;
        EXPECT_EQ(*r->Peek(1), at[3]) << source.name;
        EXPECT_EQ(r->Be32(), uint32_t(at[3]) << 24 | at[4] << 16 | at[5] << 8 | at[6]) << source.name;
        r->Skip(1);
        EXPECT_EQ(r->Le32(), at[8] | at[9] << 8 | at[10] << 16 | uint32_t(at[11]) << 24) << source.name;
        r->SkipTo(5);  // passed already: stays
        EXPECT_EQ(r->Pos(), 12u) << source.name;
        // A large read, across and past the buffer, and back again.
        std::vector<uint8_t> big(150 * 1024);
        r->Read(big.data(), big.size());
        EXPECT_TRUE(std::equal(big.begin(), big.end(), at + 12)) << source.name;
        r->Seek(100);
        const uint8_t* four100 = r->Take(4);
        EXPECT_EQ(std::vector<uint8_t>(four100, four100 + 4), std::vector<uint8_t>(at + 100, at + 104))
            << source.name;
        uint8_t four[4];
        // ReadAt answers false where the other reads raise. Size() - 3 is one byte short of four,
        // and UINT64_MAX plus a length of 1 would wrap to 0 in a plain sum.
        EXPECT_TRUE(r->ReadAt(r->Size() - 4, four, 4)) << source.name;
        EXPECT_EQ(four[3], bytes.back()) << source.name;
        EXPECT_FALSE(r->ReadAt(r->Size() - 3, four, 4)) << source.name;
        EXPECT_FALSE(r->ReadAt(UINT64_MAX, four, 1)) << source.name;
        // Past the end: the engine's read error, the place kept.
        r->Seek(r->Size() - 2);
        // Two bytes are left, so both four bytes and a skip of three go too far; the Le16 below
        // proves that the failures consumed nothing.
        EXPECT_THROW(r->Le32(), EReadError) << source.name;
        EXPECT_THROW(r->Skip(3), EReadError) << source.name;
        EXPECT_THROW(r->SkipTo(r->Size() + 1), EReadError) << source.name;
        EXPECT_THROW(r->Seek(UINT64_MAX), EReadError) << source.name;
        EXPECT_EQ(r->Pos(), r->Size() - 2) << source.name;
        EXPECT_EQ(r->Le16(), bytes[bytes.size() - 2] | bytes.back() << 8) << source.name;
        if (source.stream) {
            // The stream must end up at its own end, counted from its start and so including
            // kStart.
            r->Finish();
            EXPECT_EQ(source.stream->Position(), int64_t(bytes.size())) << source.name;
        }
    }
}

TEST(ByteReader, ManySmallReadsCostFewReadsOfTheStream)
{
    // With no small limit on a read, the count shows the reader's own refills. 65536 isn't a
    // multiple of 3, so a Take also has to span a buffer's edge.
    TTrickleStream trickle(Pattern(), INT32_MAX);
    TByteReader r(trickle);
    while (r.Left() >= 3)
        r.Take(3);
    EXPECT_LE(trickle.Reads(), 8);  // 200 KB through a 64 KB buffer
}

// Passed to the reader as its error function, it replaces EReadError with the caller's exception;
// it has to throw, as it may not return.
[[noreturn]] void NotAPicture()
{
    throw EInvalidGraphic::InvalidBitmap();
}

TEST(ByteReader, TheCallersErrorAndAStreamShorterThanItSays)
{
    const uint8_t bytes[] = {1, 2, 3};
    TByteReader own(bytes, sizeof bytes, NotAPicture);
    EXPECT_THROW(own.Take(4), EInvalidGraphic);
    // A null pointer counts as empty, whatever length comes with it.
    TByteReader none(nullptr, 10);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_THROW(none.Byte(), EReadError);

    // Ten real bytes behind a claimed 1000: reads within the ten work, and later ones fail
    // although Size() would allow them.
    TShortStream liar(std::vector<uint8_t>(10, 7));
    TByteReader r(liar);
    ASSERT_EQ(r.Size(), 1000u);
    EXPECT_EQ(r.Take(10)[9], 7);
    EXPECT_THROW(r.Take(1), EReadError);
    uint8_t out[20];
    EXPECT_FALSE(r.ReadAt(0, out, 20));
}

TEST(SpanStream, ReadsInPlaceAndStopsAtItsEnds)
{
    const uint8_t bytes[] = {10, 20, 30, 40, 50};
    TSpanStream s(bytes, sizeof bytes);
    EXPECT_EQ(s.Size(), 5);
    uint8_t out[8] = {};
    EXPECT_EQ(s.Read(out, 2), 2);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(s.Read(out, 8), 3);
    EXPECT_EQ(out[2], 50);
    EXPECT_EQ(s.Read(out, 8), 0);
    EXPECT_EQ(s.Read(out, -1), 0);
    EXPECT_EQ(s.Write(out, 1), 0);
    // Seeks are clamped to 0 to 5 and return the place reached. Adding INT64_MAX to position 3, or
    // INT64_MIN to the end, must not wrap round.
    EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);
    EXPECT_EQ(s.Seek(INT64_MAX, TSeekOrigin::soCurrent), 5);
    EXPECT_EQ(s.Seek(INT64_MIN, TSeekOrigin::soCurrent), 0);
    EXPECT_EQ(s.Seek(INT64_MIN, TSeekOrigin::soEnd), 0);
    EXPECT_EQ(s.Seek(INT64_MAX, TSeekOrigin::soBeginning), 5);
    EXPECT_EQ(TSpanStream(nullptr, 9).Size(), 0);
}

}  // namespace
