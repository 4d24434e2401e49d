/*
 * Feeds a decode from streams that count their calls and can fail on demand, and records the
 * events the component raises. The counts live in a log shared with the test, so they can still be
 * read once a stream is gone. Each handler records first and then runs the test's own hook, so a
 * hook that throws loses nothing.
 */
#include "DecodeHarness.h"

#include <gtest/gtest.h>

TLoggedStream::TLoggedStream(std::shared_ptr<TStreamLog> log, const TBytes& content) : log_(std::move(log))
{
    // Calls the base class directly so that filling the stream doesn't count as a write in the
    // log.
    if (!content.empty())
        TMemoryStream::Write(content.data(), int32_t(content.size()));
    Seek(0, TSeekOrigin::soBeginning);
}

TLoggedStream::~TLoggedStream()
{
    log_->destroyed++;
}

int32_t TLoggedStream::Read(void* buffer, int32_t count)
{
    // Counted before the hook runs, so a call that throws is in the log as well.
    const int call = ++log_->reads;
    if (beforeRead)
        beforeRead(call);
    return TMemoryStream::Read(buffer, count);
}

int32_t TLoggedStream::Write(const void* buffer, int32_t count)
{
    const int call = ++log_->writes;
    // Logs the size asked for, not the part that writeLimit lets through.
    log_->writeSizes.push_back(count);
    if (beforeWrite)
        beforeWrite(call);
    const int32_t accepted = writeLimit ? writeLimit(call, count) : count;
    return TMemoryStream::Write(buffer, accepted);
}

TDecodeRun::TDecodeRun(TIJGJpeg& component) : jpeg(component)
{
    jpeg.OnCallback = [this](TComponent* sender, int32_t p1, int32_t p2) {
        EXPECT_EQ(sender, &jpeg);
        callbacks.emplace_back(p1, p2);
        if (alsoOnCallback)
            alsoOnCallback(p1, p2);
    };
    jpeg.OnError = [this](TComponent* sender, const std::string& text) {
        EXPECT_EQ(sender, &jpeg);
        errors.push_back(text);
        if (alsoOnError)
            alsoOnError(text);
    };
    jpeg.OnFinish = [this](TComponent* sender) {
        EXPECT_EQ(sender, &jpeg);
        finishes++;
        // Copies the output now, because the stream is only sure to exist until the decode ends.
        auto* stream = static_cast<TMemoryStream*>(jpeg.OutputStream);
        finishPosition = stream->Position();
        bmp.assign(stream->Memory(), stream->Memory() + stream->Size());
        if (alsoOnFinish)
            alsoOnFinish();
    };
}

void TDecodeRun::Decode(const TBytes& bytes)
{
    input = new TLoggedStream(in, bytes);
    output = new TLoggedStream(out);
    // Hooks have to be in place before Decode makes its first read or write.
    if (arrange)
        arrange(*input, *output);
    jpeg.InputStream = input;
    jpeg.OutputStream = output;
    jpeg.Decode();
}
