/*
 * Checks the file and memory streams with short known byte strings: what a read gives before, at
 * and beyond the end, how a write moves the end, and who holds the memory block once it is handed
 * over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "TempFolder.h"
#include "engine/Exceptions.h"
#include "engine/Streams.h"

TEST(FileStream, OpenReadOnlyNeedsAnExistingFile)
{
    TTempFolder dir;
    const std::string missing = dir.FilePath("missing.jpg");
    try {
        TFileStream s(missing, fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "ﾌｧｲﾙ " + missing + " は開けません");
    }
    EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);

    const std::string name = dir.FilePath("a.bin");
    std::ofstream(name, std::ios::binary) << "hello";
    TFileStream s(name, fmOpenRead);
    // Zero-filled, so the five bytes read end in a NUL and compare as a C string.
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 5);
    EXPECT_EQ(std::string(buf), "hello");
    EXPECT_EQ(s.Read(buf, 8), 0);
    EXPECT_EQ(s.Size(), 5);
}

TEST(MemoryStream, WritesGrowAndReadsFollowThePosition)
{
    TMemoryStream m;
    std::string big(10000, 'x');
    EXPECT_EQ(m.Write(big.data(), int32_t(big.size())), 10000);
    EXPECT_EQ(m.Write("yz", 2), 2);
    EXPECT_EQ(m.Size(), 10002);
    EXPECT_EQ(m.Seek(-2, TSeekOrigin::soEnd), 10000);
    char buf[4] = {};
    EXPECT_EQ(m.Read(buf, 4), 2);
    EXPECT_EQ(std::string(buf, 2), "yz");
    // A position past the end is accepted: a read there gives 0, and one byte written at 20000
    // makes the size 20001.
    m.SetPosition(20000);
    EXPECT_EQ(m.Read(buf, 4), 0);
    EXPECT_EQ(m.Write("q", 1), 1);
    EXPECT_EQ(m.Size(), 20001);
    EXPECT_EQ(m.Memory()[15000], 0);  // the gap reads as zeros
    // The position is now the end, where Read would give 0; ReadBuffer throws when it cannot fill
    // the whole count.
    EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
}

TEST(MemoryStream, HandsItsBlockOverAndStartsAfresh)
{
    TMemoryStream m;
    EXPECT_EQ(m.TakeMemory(), nullptr);
    m.WriteBuffer("abcdef", 6);
    // Neither the start nor the end, so the position of 0 after the hand-over must come from a
    // reset.
    m.SetPosition(2);
    const uint8_t* where = m.Memory();
    const TLargeBlock block = m.TakeMemory();
    EXPECT_EQ(block.get(), where);  // the bytes stay where they are
    EXPECT_EQ(std::memcmp(block.get(), "abcdef", 6), 0);
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(m.Memory(), nullptr);
    char buf[2] = {};
    EXPECT_EQ(m.Read(buf, 2), 0);
    // The stream goes on with a block of its own.
    EXPECT_EQ(m.Write("xy", 2), 2);
    EXPECT_NE(m.Memory(), block.get());
    EXPECT_EQ(m.Size(), 2);
    EXPECT_EQ(std::memcmp(block.get(), "abcdef", 6), 0);
}
