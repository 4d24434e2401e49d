// The decoder component with the engine alone: settings, event sequences,
// the stop rule and the ownership of the streams. What it shows through the
// application (its progress bar, its reports) is IJGJpegReportsTest.cpp.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "DecodeHarness.h"
#include "JpegFixtures.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"

using namespace JpegFixtures;

namespace {

// Built on the first call and then shared by the tests as const bytes; a test that needs a changed
// file copies it first, as the 4096-byte test does with its tail.
const TBytes& Baseline()  // 64 x 48 colour, 4:2:0
{
    static const TBytes jpeg = MakeJpeg({.width = 64, .height = 48});
    return jpeg;
}

const TBytes& Progressive()
{
    static const TBytes jpeg = MakeJpeg({.width = 64, .height = 48, .progressive = true});
    return jpeg;
}

// Call it once Decode has returned or thrown. The counts sit in logs kept apart from the streams,
// so they can still be read after the streams are gone. Exactly 1 is wanted: 0 would be a leak, 2
// a double free. The null pointers show that the component keeps no dangling reference for a later
// Decode.
void ExpectStreamsFreed(const TDecodeRun& run)
{
    EXPECT_EQ(run.in->destroyed, 1);
    EXPECT_EQ(run.out->destroyed, 1);
    EXPECT_EQ(run.jpeg.InputStream, nullptr);
    EXPECT_EQ(run.jpeg.OutputStream, nullptr);
    EXPECT_FALSE(run.jpeg.Decoding());
}

}  // namespace

TEST(IJGJpeg, StartsWithThePublishedDefaults)
{
    TIJGJpeg jpeg;
    EXPECT_FALSE(jpeg.Progressive());
    EXPECT_EQ(jpeg.Quality(), 75);
    EXPECT_TRUE(jpeg.ProgressReport());
    EXPECT_TRUE(jpeg.ErrorStop());
    EXPECT_FALSE(jpeg.Color256());
    EXPECT_FALSE(jpeg.Grayscale());
    EXPECT_EQ(jpeg.Dct(), dctInt);
    EXPECT_EQ(jpeg.Dither(), dithFS);
    EXPECT_EQ(jpeg.ProgressBar(), nullptr);
    EXPECT_EQ(jpeg.InputStream, nullptr);
    EXPECT_EQ(jpeg.OutputStream, nullptr);
    // The handlers are joined with ||, so a single one that is set at the start fails the check.
    EXPECT_FALSE(jpeg.OnCallback || jpeg.OnError || jpeg.OnStart || jpeg.OnFinish);
    EXPECT_FALSE(jpeg.Decoding());
    // Stored as one byte each, in declaration order.
    static_assert(sizeof(TDctMode) == 1 && sizeof(TDitherMode) == 1);
    // Checked while compiling: reordering or inserting an enumerator breaks the build, not just
    // this test.
    static_assert(dctInt == 0 && dctFast == 1 && dctFloat == 2);
    static_assert(dithFS == 0 && dithOrdr == 1 && dithNone == 2);
}

TEST(IJGJpeg, QualityIsClampedTo0Through100)
{
    // Both bounds are kept as they are, while their neighbours and the ends of the int32_t range
    // are pulled in: 101 reads back as 100, -5 as 0. One component takes all the values in turn,
    // so each set must also replace the one before.
    const std::pair<int32_t, int32_t> cases[] = {
        {150, 100}, {101, 100}, {100, 100}, {42, 42}, {0, 0}, {-5, 0}, {INT32_MIN, 0}, {INT32_MAX, 100},
    };
    TIJGJpeg jpeg;
    for (auto [set, read] : cases) {
        jpeg.SetQuality(set);
        EXPECT_EQ(jpeg.Quality(), read) << "set " << set;
    }
}

TEST(IJGJpeg, OnePictureRowGivesOnlyTheFirstAndTheEndReport)
{
    TIJGJpeg jpeg;
    TDecodeRun run(jpeg);
    run.Decode(MakeJpeg({.width = 40, .height = 1}));
    // The whole sequence is compared, so an extra report between the two, or a changed order,
    // fails as well. The pair 0, -1 is the closing report.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{200, 0}, {0, -1}};
    EXPECT_EQ(run.callbacks, expected);
    EXPECT_EQ(run.finishes, 1);
}

TEST(IJGJpeg, MissingStreamIsMisuseAndTheOtherStreamIsFreedToo)
{
    // The pair with both streams present is left out, since that would be an ordinary decode.
    const std::pair<bool, bool> cases[] = {{true, false}, {false, true}, {false, false}};
    for (auto [hasInput, hasOutput] : cases) {
        SCOPED_TRACE(testing::Message() << hasInput << hasOutput);
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        // The slots are filled by hand and Decode is called on the component itself, so that one
        // can stay null. The component owns what is put there, and must free it even though it
        // throws.
        if (hasInput)
            jpeg.InputStream = new TLoggedStream(run.in, Baseline());
        if (hasOutput)
            jpeg.OutputStream = new TLoggedStream(run.out);
        try {
            jpeg.Decode();
            ADD_FAILURE() << "no exception";
        } catch (const EIJGJpegError& e) {
            EXPECT_EQ(e.Message(), IJGJpegMessages::StreamsNotReady);
        }
        EXPECT_EQ(run.in->destroyed, hasInput ? 1 : 0);
        EXPECT_EQ(run.out->destroyed, hasOutput ? 1 : 0);
        EXPECT_EQ(jpeg.InputStream, nullptr);
        EXPECT_EQ(jpeg.OutputStream, nullptr);
        // Misuse arrives as the exception alone: no progress report, no error report and no finish
        // event go with it.
        EXPECT_TRUE(run.callbacks.empty() && run.errors.empty());
        EXPECT_EQ(run.finishes, 0);
    }
}

TEST(IJGJpeg, DctAndDitherCountOnlyWithColor256)
{
    // The picture decoded with untouched settings, as the reference for the cases that must ignore
    // theirs.
    TBytes plain;
    {
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        run.Decode(Baseline());
        plain = run.bmp;
    }
    struct Case {
        bool color256;
        TDctMode dct;
        TDitherMode dither;
        const char* error;  // nullptr: decodes
    };
    // Without Color256 even values outside the enums, 7 and 9, are ignored. With it, 3 is the
    // first value past either enum and is refused. When both are bad (200 and 200) the DCT message
    // comes, so the DCT is checked before the dither.
    const Case cases[] = {
        {false, dctFloat, dithNone, nullptr},
        {false, dctFast, dithOrdr, nullptr},
        {false, TDctMode(7), TDitherMode(9), nullptr},
        {true, TDctMode(3), dithFS, IJGJpegMessages::BadDct},
        {true, dctInt, TDitherMode(3), IJGJpegMessages::BadDither},
        {true, TDctMode(200), TDitherMode(200), IJGJpegMessages::BadDct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.color256 << " " << int(c.dct) << " " << int(c.dither));
        TIJGJpeg jpeg;
        jpeg.SetColor256(c.color256);
        jpeg.SetDct(c.dct);
        jpeg.SetDither(c.dither);
        TDecodeRun run(jpeg);
        if (c.error) {
            try {
                run.Decode(Baseline());
                ADD_FAILURE() << "no exception";
            } catch (const EIJGJpegError& e) {
                EXPECT_EQ(e.Message(), c.error);
            }
            EXPECT_EQ(run.finishes, 0);
            // The refusal comes before the first byte of output.
            EXPECT_EQ(run.out->writes, 0);
        } else {
            run.Decode(Baseline());
            EXPECT_EQ(run.bmp, plain);  // the library's defaults stood
        }
        EXPECT_TRUE(run.errors.empty());
        ExpectStreamsFreed(run);
    }
}

TEST(IJGJpeg, ShortHeaderWriteIsAWriteError)
{
    const std::string writeError = "Output file write error --- out of disk space?";
    // The write numbered call, counted from 1, takes only accepted bytes; the other writes take
    // all they are given.
    struct Case {
        const char* name;
        int call;
        int32_t accepted;
        bool grey;
        bool failed;
    };
    // A BMP file header has 14 bytes and an info header 40, so 13 and 39 are each one byte short.
    // The third write is a colour table only for a grey picture, hence the grey flag in the last
    // case.
    const Case cases[] = {
        {"file header short", 1, 13, false, true},
        {"file header refused", 1, 0, false, true},
        {"info header short", 2, 39, false, true},
        {"colour table short, not checked", 3, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        run.arrange = [&](TLoggedStream&, TLoggedStream& output) {
            output.writeLimit = [&](int call, int32_t count) { return call == c.call ? c.accepted : count; };
        };
        // A failed write is reported through the error event and must not come out as an
        // exception.
        EXPECT_NO_THROW(run.Decode(c.grey ? MakeJpeg({.color = TColorModel::Grey}) : Baseline()));
        if (c.failed) {
            EXPECT_EQ(run.errors, std::vector<std::string>{writeError});
            // The failed write is also the last one: with call 2 the count stays at 2.
            EXPECT_EQ(run.out->writes, c.call);
        } else {
            EXPECT_TRUE(run.errors.empty());
        }
        EXPECT_EQ(run.finishes, c.failed ? 0 : 1);
        ExpectStreamsFreed(run);
    }
}

TEST(IJGJpeg, FileOfExactly4096ByteBlocksEndsWithoutAnEmptyRead)
{
    const TBytes padded = PadToMultiple(Baseline(), 4096);
    ASSERT_EQ(padded.size() % 4096, 0u);
    TBytes withTail = padded;
    withTail.resize(padded.size() + 100, 0xAB);  // never read: the image ends before

    TBytes plain;
    {
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        run.Decode(Baseline());
        plain = run.bmp;
    }
    for (const TBytes* input : std::vector<const TBytes*>{&padded, &withTail}) {
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        run.Decode(*input);
        // One read per full block and none after it: 8192 padded bytes would mean two reads. The
        // 100 extra bytes must not cause another, so both inputs expect the same count.
        EXPECT_EQ(run.in->reads, int(padded.size() / 4096));
        EXPECT_TRUE(run.errors.empty());
        EXPECT_EQ(run.bmp, plain);
    }
}

TEST(IJGJpeg, AnotherComponentMayDecodeInsideAHandler)
{
    TIJGJpeg outer;
    TIJGJpeg inner;
    TDecodeRun outerRun(outer);
    TDecodeRun innerRun(inner);
    outerRun.alsoOnCallback = [&](int32_t, int32_t) {
        // True for a single outer report, so the inner component decodes once and not again at
        // each later report.
        if (outerRun.callbacks.size() == 1)
            innerRun.Decode(MakeJpeg({.width = 5, .height = 3, .color = TColorModel::Grey}));
    };
    outerRun.Decode(Baseline());
    EXPECT_EQ(outerRun.finishes, 1);
    EXPECT_EQ(innerRun.finishes, 1);
    // The two widths show that neither decode wrote into the other's picture or took over its
    // state.
    EXPECT_EQ(ParseBmp(outerRun.bmp).width, 64);
    EXPECT_EQ(ParseBmp(innerRun.bmp).width, 5);
    EXPECT_EQ(innerRun.callbacks.back(), std::make_pair(0, -1));
    ExpectStreamsFreed(outerRun);
    ExpectStreamsFreed(innerRun);
}

TEST(IJGJpeg, OneStreamGivenForBothIsFreedOnce)
{
    TIJGJpeg jpeg;
    auto log = std::make_shared<TStreamLog>();
    // Decode deletes this object, so the pointer must not be used afterwards; the shared log
    // outlives it and holds the count.
    auto* both = new TLoggedStream(log, {});
    jpeg.InputStream = both;
    jpeg.OutputStream = both;
    std::vector<std::string> errors;
    jpeg.OnError = [&](TComponent*, const std::string& text) { errors.push_back(text); };
    jpeg.Decode();
    EXPECT_EQ(errors, std::vector<std::string>{"Empty input file"});
    EXPECT_EQ(log->destroyed, 1);
}

TEST(IJGJpeg, StopsAfter500Scans)
{
    const std::string tooMany = "JPEG image has more than 500 scans";
    struct Case {
        const char* name;
        TBytes input;
        bool progressReport;
        bool errorStop;
        std::vector<std::string> errors;
    };
    // 500 scans still decode and 501 do not. The limit must hold without progress reports and with
    // ErrorStop off, where 5000 scans still give one message, not one per extra scan.
    const Case cases[] = {
        {"ordinary progressive", Progressive(), true, true, {}},
        {"500 scans", WithScans(500), true, true, {}},
        {"501 scans", WithScans(501), true, true, {tooMany}},
        {"501 scans, no progress reports", WithScans(501), false, true, {tooMany}},
        {"5000 scans, ErrorStop false", WithScans(5000), true, false, {tooMany}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIJGJpeg jpeg;
        jpeg.SetProgressReport(c.progressReport);
        jpeg.SetErrorStop(c.errorStop);
        TDecodeRun run(jpeg);
        EXPECT_NO_THROW(run.Decode(c.input));
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.finishes, c.errors.empty() ? 1 : 0);
        if (c.errors.empty()) {
            // The size in the BMP header matches the bytes written, so the output is complete.
            EXPECT_EQ(ParseBmp(run.bmp).fileSize, run.bmp.size());
        } else {
            // The limit strikes before any output is written, so no partial picture is left
            // behind.
            EXPECT_EQ(run.out->writes, 0);
        }
        if (!c.progressReport) {
            EXPECT_TRUE(run.callbacks.empty());
        }
        ExpectStreamsFreed(run);
    }
}
