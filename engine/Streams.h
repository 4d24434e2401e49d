// Byte streams: the decoder reads a file stream and writes a memory stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Returns the bytes read; 0 or less means nothing more.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Returns the bytes written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    int64_t Size();

    // Whole reads and writes: a short read raises EReadError, a short write
    // EWriteError.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
};

// Open modes.
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmCreate = 0xFFFF;

class TFileStream : public TStream {
public:
    // fmOpenRead: the file must exist and be a regular file, else EFOpenError.
    // fmCreate: creates or empties the file, else EFCreateError.
    TFileStream(const std::string& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    int fd_ = -1;
};

// Bytes held elsewhere (the web page's, a file mapped in) as a read-only
// stream, read where they are; they must outlive it. Writes write nothing;
// a seek outside the bytes stops at their ends.
class TSpanStream final : public TStream {
public:
    TSpanStream(const uint8_t* data, size_t size) : data_(data), size_(data ? int64_t(size) : 0) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const uint8_t* Bytes() const { return data_; }
    int64_t Size() const { return size_; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t position_ = 0;
};

// A memory stream's block: allocated by AllocateLarge, freed by FreeLarge.
struct TFreeLarge {
    void operator()(uint8_t* block) const;
};
using TLargeBlock = std::unique_ptr<uint8_t, TFreeLarge>;

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

    const uint8_t* Memory() const { return data_.get(); }
    int64_t Size() const { return size_; }
    // Grows or shrinks the content; allocation failure raises EOutOfMemory.
    void SetSize(int64_t size);
    // Reserves room so that writes up to this size do not reallocate.
    void Reserve(int64_t capacity);
    // A write filled in place: Room gives count bytes of room at the
    // position, for the caller to fill, and Commit makes the count bytes
    // filled there part of the content, as Write would have. Until Commit the
    // content is as before; any other call in between may move the room.
    uint8_t* Room(int64_t count);
    void Commit(int64_t count);
    void Clear();
    // Hands the block over: the caller gets the bytes where they are, no
    // copy, and the stream is left empty as after Clear. Memory() tells
    // where the content starts in the block (its first byte); nullptr when
    // the stream has none.
    TLargeBlock TakeMemory() noexcept;

private:
    TLargeBlock data_;
    int64_t size_ = 0;
    int64_t capacity_ = 0;
    int64_t position_ = 0;
};
