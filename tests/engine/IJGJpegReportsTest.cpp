// The decoder component as the desktop sees it: its progress bar, its
// reports to the application, and every way out of Decode. These link the
// platform for the application object and the bar (engine_jpeg_tests).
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
#include "platform/Application.h"
#include "platform/Controls.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"
#include "platform/ProgressBar.h"

using namespace JpegFixtures;

// Catches the application's error reports while alive.
class TReportCapture {
public:
    TReportCapture();
    ~TReportCapture();
    std::vector<std::string> texts;

private:
    std::function<void(const std::string&)> previous_;
};

TReportCapture::TReportCapture() : previous_(Application().OnShowException)
{
    Application().OnShowException = [this](const std::string& text) { texts.push_back(text); };
}

TReportCapture::~TReportCapture()
{
    Application().OnShowException = previous_;
}

namespace {

const TBytes& Baseline()  // 64 x 48 colour, 4:2:0
{
    static const TBytes jpeg = MakeJpeg({.width = 64, .height = 48});
    return jpeg;
}

const TBytes& BigBaseline()  // large enough for several 4096-byte reads
{
    static const TBytes jpeg = MakeJpeg({.width = 256, .height = 192, .quality = 95});
    return jpeg;
}

const TBytes& Progressive()
{
    static const TBytes jpeg = MakeJpeg({.width = 64, .height = 48, .progressive = true});
    return jpeg;
}

std::string Shown(const std::string& message)
{
    return TApplication::ReportText(message);
}

void ExpectStreamsFreed(const TDecodeRun& run)
{
    EXPECT_EQ(run.in->destroyed, 1);
    EXPECT_EQ(run.out->destroyed, 1);
    EXPECT_EQ(run.jpeg.InputStream, nullptr);
    EXPECT_EQ(run.jpeg.OutputStream, nullptr);
    EXPECT_FALSE(run.jpeg.Decoding());
}

// No pixel limit while alive: the bounds behind it (the BMP's size, the
// memory) are reached only without it.
struct TNoPixelLimit {
    TNoPixelLimit() { PixelLimit::Set(0); }
    ~TNoPixelLimit() { PixelLimit::Set(std::nullopt); }
};

}  // namespace

TEST(IJGJpeg, BaselineReportsDriveTheBarAndTheStreamsAreFreedAfterOnFinish)
{
    TProgressBar bar;
    TIJGJpeg jpeg;
    jpeg.SetProgressBar(&bar);
    bool started = false;
    jpeg.OnStart = [&](TComponent*) { started = true; };
    std::vector<std::tuple<int, int, int>> barStates;
    QObject::connect(&bar, &TProgressBar::Changed,
                     [&](int min, int max, int pos) { barStates.emplace_back(min, max, pos); });

    TDecodeRun run(jpeg);
    int barAtFinish = -1;
    bool streamsAliveAtFinish = false;
    run.alsoOnFinish = [&] {
        barAtFinish = bar.Position();
        streamsAliveAtFinish = run.in->destroyed == 0 && run.out->destroyed == 0;
    };
    run.Decode(Baseline());

    ASSERT_GE(run.callbacks.size(), 3u);
    EXPECT_EQ(run.callbacks.front(), std::make_pair(200, 0));
    EXPECT_EQ(run.callbacks.back(), std::make_pair(0, -1));
    // One library pass and the writer's pass, in hundredths, each percent once.
    bool writerPassSeen = false;
    for (size_t i = 0; i + 1 < run.callbacks.size(); ++i) {
        EXPECT_EQ(run.callbacks[i].first, 200);
        EXPECT_GE(run.callbacks[i].second, 0);
        EXPECT_LT(run.callbacks[i].second, 200);
        if (i > 0) {
            EXPECT_GT(run.callbacks[i].second, run.callbacks[i - 1].second);
        }
        writerPassSeen |= run.callbacks[i].second == 100;
    }
    EXPECT_TRUE(writerPassSeen);

    // The first report sets the bar to 0..200 at 0; the end report puts it
    // at its maximum; the clean-up back to 0.
    ASSERT_GE(barStates.size(), 3u);
    EXPECT_EQ(barStates[1], std::make_tuple(0, 200, 0));
    EXPECT_EQ(barStates[2], std::make_tuple(0, 200, 0));
    EXPECT_EQ(barAtFinish, 200);
    EXPECT_EQ(barStates.back(), std::make_tuple(0, 200, 0));

    EXPECT_EQ(run.finishes, 1);
    EXPECT_EQ(run.finishPosition, 0);
    EXPECT_TRUE(streamsAliveAtFinish);
    const TBmpImage bmp = ParseBmp(run.bmp);
    EXPECT_EQ(bmp.fileSize, run.bmp.size());
    EXPECT_EQ(bmp.width, 64);
    EXPECT_EQ(bmp.height, 48);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_FALSE(started);
    ExpectStreamsFreed(run);
}

TEST(IJGJpeg, WithoutProgressReportNothingIsReportedAndTheBarOnlyReset)
{
    TProgressBar bar;
    bar.SetMax(50);
    bar.SetPosition(30);
    TIJGJpeg jpeg;
    jpeg.SetProgressBar(&bar);
    jpeg.SetProgressReport(false);
    TDecodeRun run(jpeg);
    run.Decode(Progressive());
    EXPECT_TRUE(run.callbacks.empty());
    EXPECT_EQ(run.finishes, 1);
    EXPECT_EQ(bar.Max(), 50);
    EXPECT_EQ(bar.Position(), 0);
}

TEST(IJGJpeg, LibraryMessagesAndTheStopRule)
{
    // A comment segment that says 1000 bytes and has 10: the skip runs
    // through inserted end-of-image markers, 2 bytes each (495 of them),
    // and one more marker ends the header.
    TBytes shortComment = {0xFF, 0xD8, 0xFF, 0xFE, 0x03, 0xEA};
    shortComment.resize(shortComment.size() + 10, 'c');

    const std::string eof = "Premature end of JPEG file";
    const std::string bogus = "Bogus virtual array access";
    struct Case {
        const char* name;
        TBytes input;
        bool errorStop;
        std::vector<std::string> errors;
        bool finishes;
        int outputWrites;  // -1: not checked
        int reads;         // -1: not checked
    };
    const Case cases[] = {
        {"not a JPEG",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         true,
         {"Not a JPEG file: starts with $68 $65"},
         false,
         0,
         1},
        {"empty stream", {}, true, {"Empty input file"}, false, 0, 1},
        {"empty stream, ErrorStop false", {}, false, {"Empty input file"}, false, 0, 1},
        // The loop stops after the warning; the writer then meets the first
        // row that was never stored. Headers only, no pixel row.
        {"cut-off baseline",
         CutOff(BigBaseline(), BigBaseline().size() / 2),
         true,
         {eof, bogus},
         false,
         2,
         -1},
        {"cut-off baseline, ErrorStop false",
         CutOff(BigBaseline(), BigBaseline().size() / 2),
         false,
         {eof},
         true,
         -1,
         -1},
        {"cut-off progressive",
         CutOff(Progressive(), Progressive().size() / 2),
         true,
         {eof, bogus},
         false,
         2,
         -1},
        {"cut-off progressive, ErrorStop false",
         CutOff(Progressive(), Progressive().size() / 2),
         false,
         {eof},
         true,
         -1,
         -1},
        {"four components",
         MakeJpeg({.color = TColorModel::Cmyk}),
         true,
         {"BMP output must be grayscale or RGB"},
         false,
         0,
         -1},
        {"four components, ErrorStop false",
         MakeJpeg({.color = TColorModel::Cmyk}),
         false,
         {"BMP output must be grayscale or RGB"},
         false,
         0,
         -1},
        {"too big for the BMP size field",
         WithDimensions(Baseline(), 65500, 65500),
         true,
         {"BMP output cannot hold a picture of 65500 x 65500 pixels"},
         false,
         0,
         -1},
        {"comment cut short", shortComment, true, {eof, "JPEG datastream contains no image"}, false, 0, 497},
    };
    const TNoPixelLimit noLimit;  // the BMP's size field is past it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportCapture reports;
        TIJGJpeg jpeg;
        jpeg.SetErrorStop(c.errorStop);
        TDecodeRun run(jpeg);
        EXPECT_NO_THROW(run.Decode(c.input));
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.finishes, c.finishes ? 1 : 0);
        if (c.finishes) {
            EXPECT_EQ(ParseBmp(run.bmp).fileSize, run.bmp.size());
        }
        if (c.outputWrites >= 0) {
            EXPECT_EQ(run.out->writes, c.outputWrites);
        }
        if (c.reads >= 0) {
            EXPECT_EQ(run.in->reads, c.reads);
        }
        EXPECT_TRUE(reports.texts.empty());
        ExpectStreamsFreed(run);
    }
}

TEST(IJGJpeg, DestroyedProgressBarBecomesNone)
{
    TIJGJpeg jpeg;
    auto* bar = new TProgressBar;
    jpeg.SetProgressBar(bar);
    delete bar;
    EXPECT_EQ(jpeg.ProgressBar(), nullptr);
    {
        TDecodeRun run(jpeg);
        run.Decode(Baseline());
        EXPECT_EQ(run.finishes, 1);
    }

    // Also when the bar goes in the middle of a decode.
    auto* owner = new TComponent;
    jpeg.SetProgressBar(new TProgressBar(owner));
    TDecodeRun run(jpeg);
    run.alsoOnCallback = [&](int32_t, int32_t) {
        delete owner;
        owner = nullptr;
    };
    run.Decode(Baseline());
    EXPECT_EQ(jpeg.ProgressBar(), nullptr);
    EXPECT_EQ(run.finishes, 1);
    EXPECT_EQ(run.callbacks.back(), std::make_pair(0, -1));
    delete owner;

    // And a component that goes first leaves the bar without a dangling link.
    TProgressBar survivor;
    auto* shortLived = new TIJGJpeg;
    shortLived->SetProgressBar(&survivor);
    delete shortLived;
}

TEST(IJGJpeg, ExceptionFromOnFinishLeavesDecodeAfterTheCleanUp)
{
    TProgressBar bar;
    TIJGJpeg jpeg;
    jpeg.SetProgressBar(&bar);
    TDecodeRun run(jpeg);
    run.alsoOnFinish = [] { throw EInvalidGraphic::InvalidBitmap(); };
    EXPECT_THROW(run.Decode(Baseline()), EInvalidGraphic);
    EXPECT_EQ(run.finishes, 1);
    EXPECT_EQ(bar.Position(), 0);
    ExpectStreamsFreed(run);
}

TEST(IJGJpeg, HandlerExceptionsGoToTheApplicationAndTheDecodeGoesOn)
{
    const TBytes cut = CutOff(BigBaseline(), BigBaseline().size() / 2);
    {
        // The failed report skips the stop rule: the cut-off picture is
        // decoded to its end.
        SCOPED_TRACE("OnError on a warning");
        TReportCapture reports;
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        run.alsoOnError = [](const std::string&) { throw Exception("handler failed"); };
        EXPECT_NO_THROW(run.Decode(cut));
        EXPECT_EQ(run.errors, std::vector<std::string>{"Premature end of JPEG file"});
        EXPECT_EQ(reports.texts, std::vector<std::string>{Shown("handler failed")});
        EXPECT_EQ(run.finishes, 1);
        ExpectStreamsFreed(run);
    }
    {
        SCOPED_TRACE("OnError on a fatal error");
        TReportCapture reports;
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        run.alsoOnError = [](const std::string&) { throw std::runtime_error("handler failed"); };
        EXPECT_NO_THROW(run.Decode({'G', 'I', 'F', '8'}));
        EXPECT_EQ(run.errors.size(), 1u);
        EXPECT_EQ(reports.texts, std::vector<std::string>{Shown("handler failed")});
        EXPECT_EQ(run.finishes, 0);
        ExpectStreamsFreed(run);
    }
    {
        // Every report fails before the bar is touched.
        SCOPED_TRACE("OnCallback");
        TReportCapture reports;
        TProgressBar bar;
        TIJGJpeg jpeg;
        jpeg.SetProgressBar(&bar);
        TDecodeRun run(jpeg);
        run.alsoOnCallback = [](int32_t, int32_t) { throw Exception("callback failed"); };
        EXPECT_NO_THROW(run.Decode(Baseline()));
        EXPECT_EQ(reports.texts.size(), run.callbacks.size());
        EXPECT_EQ(reports.texts.front(), Shown("callback failed"));
        EXPECT_EQ(bar.Max(), 100);  // untouched
        EXPECT_EQ(run.finishes, 1);
        ExpectStreamsFreed(run);
    }
}

TEST(IJGJpeg, ExceptionsRaisedUnderTheLibraryComeOutOfDecode)
{
    // Each of these is raised in a callback that the library called, travels
    // back over the library's frames by the jump and leaves Decode as itself.
    const auto failingReport = [](const std::string&) { throw std::logic_error("report failed"); };
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        TReportCapture reports;
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        switch (which) {
            case 0:  // the application's report fails on a progress handler's exception
                run.alsoOnCallback = [](int32_t, int32_t) { throw Exception("x"); };
                Application().OnShowException = failingReport;
                EXPECT_THROW(run.Decode(BigBaseline()), std::logic_error);
                break;
            case 1:  // ... on a message handler's exception, in the library's error path
                run.alsoOnError = [](const std::string&) { throw Exception("x"); };
                Application().OnShowException = failingReport;
                EXPECT_THROW(run.Decode({1, 2, 3}), std::logic_error);
                break;
            case 2:  // the input stream fails in the middle
                run.arrange = [](TLoggedStream& input, TLoggedStream&) {
                    input.beforeRead = [](int call) {
                        if (call == 2)
                            throw EReadError();
                    };
                };
                EXPECT_THROW(run.Decode(BigBaseline()), EReadError);
                EXPECT_EQ(run.in->reads, 2);
                EXPECT_TRUE(run.errors.empty());
                break;
            case 3:  // the output stream fails on the first pixel row
                run.arrange = [](TLoggedStream&, TLoggedStream& output) {
                    output.beforeWrite = [](int call) {
                        if (call == 3)
                            throw EWriteError();
                    };
                };
                EXPECT_THROW(run.Decode(Baseline()), EWriteError);
                EXPECT_EQ(run.out->writes, 3);
                EXPECT_TRUE(run.errors.empty());
                break;
        }
        EXPECT_EQ(run.finishes, 0);
        ExpectStreamsFreed(run);
    }
}

TEST(IJGJpeg, DecodeWhileDecodingIsRefusedAndTheRunningDecodeCompletes)
{
    const std::string busy = Shown(IJGJpegMessages::Busy);
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        TReportCapture reports;
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        auto laterIn = std::make_shared<TStreamLog>();
        auto laterOut = std::make_shared<TStreamLog>();
        TStream* laterInput = nullptr;
        TStream* laterOutput = nullptr;
        run.alsoOnCallback = [&](int32_t, int32_t) {
            if (run.callbacks.size() != 1)
                return;
            if (variant == 1) {  // a handler that prepares a whole new decode
                jpeg.InputStream = laterInput = new TLoggedStream(laterIn, Baseline());
                jpeg.OutputStream = laterOutput = new TLoggedStream(laterOut);
            }
            jpeg.Decode();
        };
        run.Decode(Baseline());
        EXPECT_EQ(reports.texts, std::vector<std::string>{busy});
        EXPECT_EQ(run.finishes, 1);
        if (variant == 0) {  // (variant 1's OnFinish finds the stream its handler put there)
            EXPECT_EQ(ParseBmp(run.bmp).height, 48);
        }
        EXPECT_EQ(run.in->destroyed, 1);
        EXPECT_EQ(run.out->destroyed, 1);
        EXPECT_FALSE(jpeg.Decoding());
        // Streams assigned for the refused call stay with the caller.
        EXPECT_EQ(jpeg.InputStream, laterInput);
        EXPECT_EQ(jpeg.OutputStream, laterOutput);
        EXPECT_EQ(laterIn->destroyed + laterOut->destroyed, 0);
        delete laterInput;
        delete laterOutput;
    }
}

namespace {

// The memory guard sees `bytes` while alive.
struct TMemoryOverride {
    explicit TMemoryOverride(uint64_t bytes) { MemoryGuard::SetAvailableOverride(bytes); }
    ~TMemoryOverride() { MemoryGuard::SetAvailableOverride(std::nullopt); }
};

// Limits the process's address space to what it uses now plus `headroom`
// while alive.
class TAddressSpaceLimit {
public:
    explicit TAddressSpaceLimit(rlim_t headroom)
    {
        getrlimit(RLIMIT_AS, &saved_);
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        rlimit limit = saved_;
        limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
        active_ = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~TAddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace

TEST(IJGJpeg, LibraryOutOfMemoryIsThePlatformsErrorWithoutAReport)
{
    if (kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves the address space itself";
    // 8000 x 8000 in the header: the picture store alone needs 192 MB.
    const TBytes huge = WithDimensions(MakeJpeg({.width = 16, .height = 16}), 8000, 8000);
    TIJGJpeg jpeg;
    TDecodeRun run(jpeg);
    {
        // The memory guard is told there is plenty, so that the library
        // itself runs out.
        TMemoryOverride plenty(uint64_t(1) << 40);
        TAddressSpaceLimit limit(64u << 20);
        ASSERT_TRUE(limit.Active());
        EXPECT_THROW(run.Decode(huge), EOutOfMemory);
    }
    EXPECT_TRUE(run.errors.empty());
    EXPECT_EQ(run.finishes, 0);
    ExpectStreamsFreed(run);
}

TEST(IJGJpeg, DeclaredSizesThatDoNotFitAreRefusedBeforeTheLibraryAllocates)
{
    constexpr uint64_t MB = uint64_t(1) << 20;
    const TBytes grey = MakeJpeg({.color = TColorModel::Grey});
    const TBytes colour = MakeJpeg({});
    const TBytes progressive = MakeJpeg({.progressive = true});
    struct Case {
        const char* name;
        TBytes input;
        uint64_t available;
        bool refused;
    };
    const Case cases[] = {
        // A few hundred bytes: the BMP alone would take 4 GB, the view's copy 16 GB.
        {"65500 x 65500 grey", WithDimensions(grey, 65500, 65500), 16000 * MB, true},
        // 100 megapixels: 300 MB of BMP and as much again for the view's
        // copy, far beyond the 256 MB that Qt's image readers allow.
        {"100 MP, less than the BMP and the view", WithDimensions(colour, 10000, 10000), 550 * MB, true},
        {"100 MP with the memory there", WithDimensions(colour, 10000, 10000), 600 * MB, false},
        // 4000 x 4000: a progressive decode also keeps every coefficient,
        // 48 MB more while the BMP is written.
        {"16 MP baseline", WithDimensions(colour, 4000, 4000), 128 * MB, false},
        {"16 MP progressive", WithDimensions(progressive, 4000, 4000), 128 * MB, true},
        {"16 MP progressive with the memory there", WithDimensions(progressive, 4000, 4000), 160 * MB, false},
    };
    // The memory alone: the pixel limit, which answers first, is lifted.
    auto noLimit = std::make_optional<TNoPixelLimit>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.input.size(), 1000u);
        TMemoryOverride available(c.available);
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        if (c.refused) {
            EXPECT_THROW(run.Decode(c.input), EOutOfMemory);
            EXPECT_TRUE(run.errors.empty());
            EXPECT_EQ(run.out->writes, 0);
        } else {
            // Past the guard the data ends long before such a picture would.
            EXPECT_NO_THROW(run.Decode(c.input));
            EXPECT_FALSE(run.errors.empty());
        }
        EXPECT_EQ(run.finishes, 0);
        ExpectStreamsFreed(run);
    }

    // Out of a handler, the refusal is the default error report and the
    // same component decodes again afterwards.
    TIJGJpeg jpeg;
    TDecodeRun run(jpeg);
    {
        TMemoryOverride available(16000 * MB);
        TReportCapture reports;
        Dispatch([&] { run.Decode(WithDimensions(grey, 65500, 65500)); });
        EXPECT_EQ(reports.texts, std::vector<std::string>{Shown(Messages::OutOfMemory)});
    }
    noLimit.reset();
    run.Decode(Baseline());
    EXPECT_EQ(run.finishes, 1);

    // Past the pixel limit and the memory both, the limit is told: the
    // same answer wherever the file is opened, whatever memory is there
    // (the web page has at most 4 GiB).
    for (const uint64_t available : {uint64_t(16), 16000 * MB, uint64_t(1) << 50}) {
        SCOPED_TRACE(available);
        TMemoryOverride memory(available);
        TIJGJpeg fresh;
        TDecodeRun past(fresh);
        EXPECT_THROW(past.Decode(WithDimensions(colour, 60000, 60000)), EPictureTooLarge);
        EXPECT_EQ(past.out->writes, 0);
        ExpectStreamsFreed(past);
    }
}

namespace {

// Keeps what the decoder tells an observer of its rows, and checks at the
// end that each row told of is still where it was, unchanged.
class TRowRecorder : public IRowObserver {
public:
    explicit TRowRecorder(const TDecodeRun& run) : run_(run) {}

    void RowsStart(int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        ++starts;
        this->width = width;
        this->height = height;
        bits = bitsPerPixel;
        if (failStart)
            throw EOutOfMemory();
    }
    void RowStored(int32_t y, const uint8_t* row) noexcept override
    {
        order.push_back(y);
        where.push_back(row);
        rows.emplace_back(row, row + size_t(width) * size_t(bits / 8));
    }
    void RowsEnd() noexcept override
    {
        ++ends;
        writesAtEnd = run_.out->writes;
        finishesAtEnd = run_.finishes;
        for (size_t i = 0; i < rows.size(); ++i)
            unchangedAtEnd = unchangedAtEnd && std::equal(rows[i].begin(), rows[i].end(), where[i]);
    }

    bool failStart = false;
    int starts = 0;
    int ends = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    std::vector<int32_t> order;
    std::vector<const uint8_t*> where;
    std::vector<TBytes> rows;
    int writesAtEnd = -1;
    int finishesAtEnd = -1;
    bool unchangedAtEnd = true;

private:
    const TDecodeRun& run_;
};

}  // namespace

// An observer sees every row of the BMP, top row first, in the BMP's own
// row format, and the rows stay put until it is told they go, before the
// file is written; the BMP is byte for byte the one without an observer.
TEST(IJGJpeg, AnObserverSeesEveryRowOfTheBmpAndChangesNothing)
{
    struct Case {
        const char* name;
        TBytes input;
        bool grayscale;
        bool color256;
        int32_t bits;
    };
    const Case cases[] = {
        {"baseline", BigBaseline(), false, false, 24},
        {"progressive", Progressive(), false, false, 24},
        {"grey file", MakeJpeg({.width = 37, .height = 22, .color = TColorModel::Grey}), false, false, 8},
        {"Grayscale", BigBaseline(), true, false, 8},
        {"Color256", BigBaseline(), false, true, 8},
        {"odd width", MakeJpeg({.width = 37, .height = 1, .fullChroma = true}), false, false, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBytes plainBmp;
        {
            TIJGJpeg jpeg;
            jpeg.SetGrayscale(c.grayscale);
            jpeg.SetColor256(c.color256);
            TDecodeRun run(jpeg);
            run.Decode(c.input);
            plainBmp = run.bmp;
        }
        TIJGJpeg jpeg;
        jpeg.SetGrayscale(c.grayscale);
        jpeg.SetColor256(c.color256);
        TDecodeRun run(jpeg);
        TRowRecorder recorder(run);
        jpeg.RowObserver = &recorder;
        run.Decode(c.input);
        ASSERT_EQ(run.finishes, 1);
        EXPECT_TRUE(run.bmp == plainBmp);

        const TBmpImage bmp = ParseBmp(run.bmp);
        EXPECT_EQ(recorder.starts, 1);
        EXPECT_EQ(recorder.width, bmp.width);
        EXPECT_EQ(recorder.height, bmp.height);
        EXPECT_EQ(recorder.bits, c.bits);
        EXPECT_EQ(bmp.bitCount, c.bits);
        ASSERT_EQ(recorder.order.size(), size_t(bmp.height));
        for (int32_t y = 0; y < bmp.height; ++y) {
            ASSERT_EQ(recorder.order[size_t(y)], y);
            const TBytes& fileRow = bmp.rows[size_t(bmp.height - 1 - y)];
            ASSERT_TRUE(
                std::equal(recorder.rows[size_t(y)].begin(), recorder.rows[size_t(y)].end(), fileRow.begin()))
                << "row " << y;
        }
        EXPECT_EQ(recorder.ends, 1);
        EXPECT_EQ(recorder.writesAtEnd, 0);
        EXPECT_EQ(recorder.finishesAtEnd, 0);
        EXPECT_TRUE(recorder.unchangedAtEnd);
        EXPECT_EQ(jpeg.RowObserver, &recorder);  // kept for the next decode
    }
}

// However the decode ends, an observer that started is told once that the
// rows go, before they go; one whose start failed is not.
TEST(IJGJpeg, EveryWayOutOfADecodeEndsTheRowsOnce)
{
    enum TWhich { InputFails, CutOffData, StartFails, FinishFails, OutputFails, SecondDecode };
    for (const TWhich which : {InputFails, CutOffData, StartFails, FinishFails, OutputFails, SecondDecode}) {
        SCOPED_TRACE(which);
        TReportCapture reports;
        TIJGJpeg jpeg;
        TDecodeRun run(jpeg);
        TRowRecorder recorder(run);
        jpeg.RowObserver = &recorder;
        switch (which) {
            case InputFails:
                run.arrange = [](TLoggedStream& input, TLoggedStream&) {
                    input.beforeRead = [](int call) {
                        if (call == 3)
                            throw EReadError();
                    };
                };
                EXPECT_THROW(run.Decode(BigBaseline()), EReadError);
                EXPECT_GT(recorder.order.size(), 0u);
                break;
            case CutOffData:
                EXPECT_NO_THROW(run.Decode(CutOff(BigBaseline(), BigBaseline().size() / 2)));
                EXPECT_FALSE(run.errors.empty());
                EXPECT_GT(recorder.order.size(), 0u);
                break;
            case StartFails:
                recorder.failStart = true;
                EXPECT_THROW(run.Decode(BigBaseline()), EOutOfMemory);
                break;
            case FinishFails:
                run.alsoOnFinish = [] { throw EWriteError(); };
                EXPECT_THROW(run.Decode(BigBaseline()), EWriteError);
                break;
            case OutputFails:
                run.arrange = [](TLoggedStream&, TLoggedStream& output) {
                    output.beforeWrite = [](int) { throw EWriteError(); };
                };
                EXPECT_THROW(run.Decode(BigBaseline()), EWriteError);
                break;
            case SecondDecode:
                // Refused inside a handler; the first decode goes on.
                run.alsoOnCallback = [&jpeg](int32_t, int32_t) { jpeg.Decode(); };
                EXPECT_NO_THROW(run.Decode(BigBaseline()));
                EXPECT_EQ(run.finishes, 1);
                EXPECT_FALSE(reports.texts.empty());
                break;
        }
        EXPECT_EQ(recorder.starts, 1);
        EXPECT_EQ(recorder.ends, which == StartFails ? 0 : 1);
        EXPECT_TRUE(recorder.unchangedAtEnd);
        if (which == StartFails) {
            EXPECT_TRUE(recorder.order.empty());
        }
        ExpectStreamsFreed(run);
    }
}
