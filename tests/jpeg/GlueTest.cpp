// The BMP writer driven directly over libjpeg, without the component: its
// pass of progress, its colour-map limit and where its file image starts.
#include <gtest/gtest.h>

#include <jerror.h>

#include <stdexcept>

#include "JpegFixtures.h"
#include "jpeg/BmpStreamWriter.h"
#include "jpeg/JpegGuard.h"
#include "jpeg/ProgressRecord.h"
#include "jpeg/StreamSource.h"
#include "platform/Streams.h"

using namespace JpegFixtures;

namespace {

// A decompression object with the stream source and a writer, an error
// manager that turns library errors into std::runtime_error, and an optional
// progress record whose monitor logs the writer's calls.
struct TGlue : TJpegCallState {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    TProgressRecord progress{};
    std::vector<std::pair<long, long>> monitorCalls;
    // Off at first, because libjpeg calls the same monitor during its own passes; a test turns it
    // on just before the pass it wants to see.
    bool logMonitor = false;
    std::unique_ptr<TMemoryStream> input;
    TMemoryStream output;
    bmp_stream_writer* writer = nullptr;

    TGlue(const TBytes& jpeg, bool withProgress) : input(ToStream(jpeg))
    {
        // client_data is a void pointer, so the cast to the base class has to happen here: Of()
        // goes from TJpegCallState back to TGlue.
        cinfo.client_data = static_cast<TJpegCallState*>(this);
        jpeg_std_error(&err);
        // Set after jpeg_std_error, which fills in the whole table with defaults; its own
        // error_exit would end the process.
        err.error_exit = ErrorExit;
        jpeg_add_program_messages(&err);
        cinfo.err = &err;
        JpegGuard(&cinfo, [&] { jpeg_create_decompress(&cinfo); });
        JpegGuard(&cinfo, [&] { jpeg_stream_src(&cinfo, input.get()); });
        JpegGuard(&cinfo, [&] { jpeg_read_header(&cinfo, TRUE); });
        if (withProgress) {
            // Has to follow jpeg_create_decompress, which clears cinfo except for err and
            // client_data.
            progress.pub.progress_monitor = Monitor;
            cinfo.progress = &progress.pub;
        }
    }
    ~TGlue()
    {
        JpegGuard(&cinfo, [&] { jpeg_destroy_decompress(&cinfo); });
    }

    // Stops before finish_output, so that a test can look at or change the state between the rows
    // and the writing of the file.
    void CreateAndReadRows()
    {
        JpegGuard(&cinfo, [&] { writer = jinit_bmp_stream_writer(&cinfo); });
        writer->output_stream = &output;
        JpegGuard(&cinfo, [&] {
            jpeg_start_decompress(&cinfo);
            writer->start_output(&cinfo, writer);
            while (cinfo.output_scanline < cinfo.output_height) {
                const JDIMENSION n = jpeg_read_scanlines(&cinfo, writer->row_buffer, 1);
                writer->put_rows(&cinfo, writer, n);
            }
        });
    }

    void Finish()
    {
        JpegGuard(&cinfo, [&] { writer->finish_output(&cinfo, writer); });
    }

    static TGlue& Of(j_common_ptr cinfo) { return *static_cast<TGlue*>(JpegCallState(cinfo)); }

    // Throwing and catching at once makes the error the current exception for JpegKeepException.
    // It must not leave this function, as it would pass through the library's C code.
    static void Keep(j_common_ptr cinfo) noexcept
    {
        try {
            char text[JMSG_LENGTH_MAX];
            (*cinfo->err->format_message)(cinfo, text);
            throw std::runtime_error(text);
        } catch (...) {
            JpegKeepException(cinfo);
        }
    }
    static void ErrorExit(j_common_ptr cinfo)
    {
        // libjpeg does not expect error_exit to return, so the error is kept first and control
        // then leaves through JpegJumpBack.
        Keep(cinfo);
        JpegJumpBack(cinfo);
    }
    static void Monitor(j_common_ptr cinfo)
    {
        TGlue& glue = Of(cinfo);
        if (glue.logMonitor)
            glue.monitorCalls.emplace_back(cinfo->progress->pass_counter, cinfo->progress->pass_limit);
    }
};

}  // namespace

TEST(BmpStreamWriter, CountsItsPassAndReportsEveryRowOfIt)
{
    TGlue glue(MakeJpeg({.width = 7, .height = 5}), true);
    glue.CreateAndReadRows();
    EXPECT_EQ(glue.progress.extra_passes_total, 1);
    EXPECT_EQ(glue.progress.extra_passes_done, 0);
    glue.logMonitor = true;
    glue.Finish();
    // The counter is reported before each of the 5 rows, so it runs from 0 to 4 and does not reach
    // the limit.
    const std::vector<std::pair<long, long>> expected = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    EXPECT_EQ(glue.monitorCalls, expected);
    EXPECT_EQ(glue.progress.extra_passes_done, 1);
}

TEST(BmpStreamWriter, WritesFromWhereTheStreamStands)
{
    TGlue glue(MakeJpeg({.width = 6, .height = 4, .color = TColorModel::Grey}), false);
    glue.output.Write("0123456789", 10);
    glue.CreateAndReadRows();
    glue.Finish();
    const TBytes all(glue.output.Memory(), glue.output.Memory() + glue.output.Size());
    EXPECT_EQ(std::string(all.begin(), all.begin() + 10), "0123456789");
    const TBmpImage bmp = ParseBmp(TBytes(all.begin() + 10, all.end()));
    EXPECT_EQ(bmp.fileSize, all.size() - 10);
    // 54 bytes of headers and 256 colours of 4 bytes make 1078; the 4 rows of 6 pixels are padded
    // to 8 bytes each, which gives 1110.
    EXPECT_EQ(bmp.fileSize, 1078u + 8 * 4);
}

TEST(BmpStreamWriter, MoreColourMapEntriesThanTheTableHoldsAreRefusedAfterTheHeaders)
{
    TGlue glue(MakeJpeg({.width = 6, .height = 4, .color = TColorModel::Grey}), false);
    glue.cinfo.quantize_colors = TRUE;
    glue.CreateAndReadRows();
    ASSERT_NE(glue.cinfo.colormap, nullptr);
    // Changes the count alone, so the writer must refuse it before it reads past the real map.
    glue.cinfo.actual_number_of_colors = 300;
    try {
        glue.Finish();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Output file format cannot handle 300 colormap entries");
    }
    // The file header (14) and the info header (40) are out, but no colour entry.
    EXPECT_EQ(glue.output.Size(), 54);
}
