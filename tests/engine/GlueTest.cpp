// The BMP writer driven directly over libjpeg, without the component: its
// pass of progress, its colour-map limit and where its file image starts.
// And the guard with the callbacks' way back to it.
#include <gtest/gtest.h>

#include <jerror.h>

#include <stdexcept>

#include "JpegFixtures.h"
#include "engine/internal/BmpStreamWriter.h"
#include "engine/internal/JpegGuard.h"
#include "engine/internal/ProgressRecord.h"
#include "engine/internal/StreamSource.h"
#include "engine/Exceptions.h"
#include "engine/Streams.h"

using namespace JpegFixtures;

namespace {

// A decompression object with the stream source and a writer, an error
// manager that turns library errors into std::runtime_error, and an optional
// progress record whose monitor logs the writer's calls.
struct TGlue : TThrowingErrors {
    jpeg_decompress_struct cinfo{};
    TProgressRecord progress{};
    std::vector<std::pair<long, long>> monitorCalls;
    bool logMonitor = false;
    std::unique_ptr<TMemoryStream> input;
    TMemoryStream output;
    bmp_stream_writer* writer = nullptr;

    TGlue(const TBytes& jpeg, bool withProgress) : input(ToStream(jpeg))
    {
        // Comes first because the library reports errors through the attached manager, and
        // jpeg_create_decompress can already fail.
        AttachTo(&cinfo);
        // Adds the message texts for the writer's own errors; the colour-map test below compares
        // one of them word for word.
        jpeg_add_program_messages(&err);
        JpegGuard(&cinfo, [&] { jpeg_create_decompress(&cinfo); });
        JpegGuard(&cinfo, [&] { jpeg_stream_src(&cinfo, input.get()); });
        // TRUE makes a stream that holds only tables, without an image, an error.
        JpegGuard(&cinfo, [&] { jpeg_read_header(&cinfo, TRUE); });
        // Has to follow jpeg_create_decompress, which clears the structure apart from the error
        // manager and client data and would wipe the progress pointer.
        if (withProgress) {
            progress.pub.progress_monitor = Monitor;
            cinfo.progress = &progress.pub;
        }
    }
    ~TGlue()
    {
        JpegGuard(&cinfo, [&] { jpeg_destroy_decompress(&cinfo); });
    }

    void CreateAndReadRows()
    {
        // Needs the header already read, and comes before jpeg_start_decompress, as the output
        // module does in libjpeg's usual order of calls.
        JpegGuard(&cinfo, [&] { writer = jinit_bmp_stream_writer(&cinfo); });
        writer->output_stream = &output;
        JpegGuard(&cinfo, [&] {
            jpeg_start_decompress(&cinfo);
            writer->start_output(&cinfo, writer);
            // jpeg_read_scanlines itself advances output_scanline, and put_rows gets the number of
            // rows really read.
            while (cinfo.output_scanline < cinfo.output_height) {
                const JDIMENSION n = jpeg_read_scanlines(&cinfo, writer->row_buffer, 1);
                writer->put_rows(&cinfo, writer, n);
            }
        });
    }

    // Kept apart from reading the rows so that a test can inspect the counters, turn on the log or
    // alter cinfo in between.
    void Finish()
    {
        JpegGuard(&cinfo, [&] { writer->finish_output(&cinfo, writer); });
    }

    // Leads from the bare library pointer back to the object that attached itself in the
    // constructor; valid only for a cinfo set up that way.
    static TGlue& Of(j_common_ptr cinfo) { return *static_cast<TGlue*>(JpegCallState(cinfo)); }

    static void Monitor(j_common_ptr cinfo)
    {
        TGlue& glue = Of(cinfo);
        // The library calls the same monitor during its own decoding, so logging stays off until a
        // test wants just the writer's calls.
        if (glue.logMonitor)
            glue.monitorCalls.emplace_back(cinfo->progress->pass_counter, cinfo->progress->pass_limit);
    }
};

}  // namespace

TEST(BmpStreamWriter, CountsItsPassAndReportsEveryRowOfIt)
{
    TGlue glue(MakeJpeg({.width = 7, .height = 5}), true);
    glue.CreateAndReadRows();
    // By now the writer has announced its extra pass but not run it; the pass counts as done only
    // after Finish.
    EXPECT_EQ(glue.progress.extra_passes_total, 1);
    EXPECT_EQ(glue.progress.extra_passes_done, 0);
    glue.logMonitor = true;
    glue.Finish();
    // One call per row, made with the number of rows already finished: 0 to 4 of 5, with no
    // closing call at 5.
    const std::vector<std::pair<long, long>> expected = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    EXPECT_EQ(glue.monitorCalls, expected);
    EXPECT_EQ(glue.progress.extra_passes_done, 1);
}

TEST(BmpStreamWriter, WritesFromWhereTheStreamStands)
{
    TGlue glue(MakeJpeg({.width = 6, .height = 4, .color = TColorModel::Grey}), false);
    // Puts ten foreign bytes in front, so an image written at position 0, or sizes counted from
    // there, would show up below.
    glue.output.Write("0123456789", 10);
    glue.CreateAndReadRows();
    glue.Finish();
    const TBytes all(glue.output.Memory(), glue.output.Memory() + glue.output.Size());
    EXPECT_EQ(std::string(all.begin(), all.begin() + 10), "0123456789");
    const TBmpImage bmp = ParseBmp(TBytes(all.begin() + 10, all.end()));
    EXPECT_EQ(bmp.fileSize, all.size() - 10);
    // The headers take 14 + 40 bytes and the 256 palette entries 4 each, which makes 1078. Rows of
    // 6 grey pixels are padded to 8 bytes, times 4 rows.
    EXPECT_EQ(bmp.fileSize, 1078u + 8 * 4);
}

TEST(BmpStreamWriter, MoreColourMapEntriesThanTheTableHoldsAreRefusedAfterTheHeaders)
{
    TGlue glue(MakeJpeg({.width = 6, .height = 4, .color = TColorModel::Grey}), false);
    // Makes the library build a colour map; it has to be set before jpeg_start_decompress, which
    // acts on it.
    glue.cinfo.quantize_colors = TRUE;
    glue.CreateAndReadRows();
    ASSERT_NE(glue.cinfo.colormap, nullptr);
    // Changes only the count, after the rows are in; the map itself doesn't grow, so entries past
    // its real end must not be read.
    glue.cinfo.actual_number_of_colors = 300;
    try {
        glue.Finish();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Output file format cannot handle 300 colormap entries");
    }
    // Just the two headers, 14 + 40 bytes: the refusal comes before any palette entry is written.
    EXPECT_EQ(glue.output.Size(), 54);
}

namespace {

// A decompression object that only carries a call state. The callbacks are
// called straight from the guarded bodies, as the library would call them.
struct TCallbacks {
    // Zeroed and not created through the library, so there is nothing to destroy. It is tied to
    // the address of `state` beside it, so a copy of this struct would still refer to the first
    // one.
    jpeg_decompress_struct cinfo{};
    TJpegCallState state;
    TCallbacks() { AttachJpegCallState(&cinfo, &state); }

    // A source hook's way of reading: the count, or the stream's exception.
    static int32_t Read(j_decompress_ptr cinfo, int32_t count)
    {
        // An exception must not unwind through the library's C frames, so it is kept in the call
        // state and control jumps back to the guard, which raises it.
        return JpegCallOrJumpBack(cinfo, [count] {
            if (count < 0)
                throw EReadError();
            return count;
        });
    }
};

}  // namespace

TEST(JpegGuard, ACallbacksExceptionLeavesTheGuardAsItselfAndNothingAfterItRuns)
{
    TCallbacks c;
    int32_t first = 0;
    bool afterTheJump = false;
    EXPECT_THROW(JpegGuard(&c.cinfo,
                           [&] {
                               first = TCallbacks::Read(&c.cinfo, 7);
                               // A negative count makes Read throw, so control leaves the body
                               // here and the flag below stays false.
                               TCallbacks::Read(&c.cinfo, -1);
                               afterTheJump = true;
                           }),
                 EReadError);
    EXPECT_EQ(first, 7);
    EXPECT_FALSE(afterTheJump);
    // The guard is left clean: no jump point, nothing kept, ready again.
    EXPECT_EQ(c.state.jump, nullptr);
    EXPECT_FALSE(c.state.error);
    // The same state serves a second guard, which would fail here if the first had left its
    // exception behind.
    JpegGuard(&c.cinfo, [&] { first = TCallbacks::Read(&c.cinfo, 3); });
    EXPECT_EQ(first, 3);
}

TEST(JpegGuard, TheFirstExceptionKeptIsTheOneRaised)
{
    TCallbacks c;
    try {
        JpegGuard(&c.cinfo, [&] {
            // Two errors in one guard: the read error is kept first, then the library-style error
            // follows from it. The caller should see the cause, not the later one.
            JpegKeepException(Common(&c.cinfo), std::make_exception_ptr(EReadError()));
            JpegRaise<std::runtime_error>(&c.cinfo, "a consequence");
        });
        ADD_FAILURE() << "nothing raised";
    } catch (const EReadError&) {
    }
    try {
        // With nothing kept beforehand, the raised error itself comes out. Using the same `c` also
        // shows that the earlier EReadError is gone.
        JpegGuard(&c.cinfo, [&] { JpegRaise<std::runtime_error>(&c.cinfo, "the cause"); });
        ADD_FAILURE() << "nothing raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the cause");
    }
}

TEST(JpegGuard, AnInnerGuardGivesTheJumpBackToTheOuterOne)
{
    TCallbacks c;
    std::jmp_buf* outer = nullptr;
    std::jmp_buf* inner = nullptr;
    bool afterTheJump = false;
    EXPECT_THROW(JpegGuard(&c.cinfo,
                           [&] {
                               outer = c.state.jump;
                               // The inner guard returns normally, and its jump buffer ends with
                               // it. Unless it restores the outer pointer, the failing read that
                               // follows would jump into a frame that no longer exists.
                               JpegGuard(&c.cinfo, [&] { inner = c.state.jump; });
                               TCallbacks::Read(&c.cinfo, -1);
                               afterTheJump = true;
                           }),
                 EReadError);
    EXPECT_NE(outer, nullptr);
    // Each guard has its own jump buffer; sharing one would let the inner guard overwrite the
    // outer's return point.
    EXPECT_NE(inner, outer);
    EXPECT_FALSE(afterTheJump);
    EXPECT_EQ(c.state.jump, nullptr);
}
