// Drives TIJGJpeg in tests: logged streams and recorded events (with the
// engine alone: nothing of the application object).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "JpegFixtures.h"
#include "engine/IJGJpeg.h"
#include "engine/Streams.h"

using JpegFixtures::TBytes;

struct TStreamLog {
    int reads = 0;
    int writes = 0;
    int destroyed = 0;
    std::vector<int32_t> writeSizes;
};

// A memory stream that counts its calls and can be told to fail.
class TLoggedStream : public TMemoryStream {
public:
    explicit TLoggedStream(std::shared_ptr<TStreamLog> log, const TBytes& content = {});
    ~TLoggedStream() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;

    // Called before each Read / Write with its 1-based number; may throw.
    std::function<void(int call)> beforeRead;
    std::function<void(int call)> beforeWrite;
    // How many bytes Write number `call` accepts (default: all).
    std::function<int32_t(int call, int32_t count)> writeLimit;

private:
    std::shared_ptr<TStreamLog> log_;
};

// One decode with every event recorded.
struct TDecodeRun {
    explicit TDecodeRun(TIJGJpeg& jpeg);

    // Gives the component fresh logged streams over `bytes` and an empty
    // output, then calls Decode; its exceptions pass.
    void Decode(const TBytes& bytes);

    TIJGJpeg& jpeg;
    TLoggedStream* input = nullptr;  // alive until the decode ends
    TLoggedStream* output = nullptr;
    std::shared_ptr<TStreamLog> in = std::make_shared<TStreamLog>();
    std::shared_ptr<TStreamLog> out = std::make_shared<TStreamLog>();

    std::vector<std::pair<int32_t, int32_t>> callbacks;
    std::vector<std::string> errors;
    int finishes = 0;
    int64_t finishPosition = -1;
    TBytes bmp;  // OutputStream's content when OnFinish ran

    // Called with the new streams before Decode, to make them fail.
    std::function<void(TLoggedStream& input, TLoggedStream& output)> arrange;
    // Run after the recording, inside the handlers.
    std::function<void(int32_t, int32_t)> alsoOnCallback;
    std::function<void(const std::string&)> alsoOnError;
    std::function<void()> alsoOnFinish;
};
