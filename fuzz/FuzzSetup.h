// What the fuzz targets share: a fixed, small memory budget, quiet reports,
// a piecewise stream and a file for the input that leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Streams.h"

// The memory guard sees this much, whatever the machine has: a declared size
// that would not fit is refused as out of memory, long before libFuzzer's
// own memory limit could end the run.
inline constexpr uint64_t kFuzzMemory = uint64_t(16) << 20;

// Sets the budget and sends what event handlers let out nowhere.
void FuzzSetup();

// A stream over the bytes that is not a memory stream, so that readers take
// their piecewise path; it hands out at most a few bytes per read.
class TPiecewiseStream : public TStream {
public:
    TPiecewiseStream(const uint8_t* data, size_t size) : data_(data), size_(int64_t(size)) {}
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

// A file holding each input in turn, for readers that open a path. It is
// made in the temporary folder (TMPDIR) and taken out of it at once, so it
// leaves nothing there however the process ends (a crash, a kill, libFuzzer's
// workers); Path() names it while the process lives.
class TFuzzFile {
public:
    TFuzzFile();  // aborts when no file can be made
    ~TFuzzFile();
    TFuzzFile(const TFuzzFile&) = delete;
    TFuzzFile& operator=(const TFuzzFile&) = delete;

    const std::string& Path() const { return path_; }
    // The file's bytes become these, with a modification time of their own
    // (a reader that keeps a file's contents by its size and time, as
    // QSettings does, reads every input anew).
    void Hold(const uint8_t* data, size_t size);

private:
    int fd_ = -1;
    std::string path_;
    int64_t inputs_ = 0;
};
