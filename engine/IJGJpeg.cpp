#include "engine/IJGJpeg.h"
#include "engine/internal/DecodeBounds.h"
#include "engine/internal/MessageTable.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/internal/AddonMessages.h"
#include "engine/internal/BmpStreamWriter.h"
#include "engine/ExifTag.h"
#include "engine/internal/JpegGuard.h"
#include "engine/internal/ProgressRecord.h"
#include "engine/internal/StreamSource.h"
#include "engine/ErrorText.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"
#include "engine/ProgressState.h"
#include "engine/Streams.h"

#include <jerror.h>

namespace {

// The memory a decode and the view's picture take at their peaks (see
// JpegDecodeMemoryNeeded), before any of it is allocated.
uint64_t MemoryNeeded(j_decompress_ptr cinfo, const bmp_stream_writer& writer)
{
    return JpegDecodeMemoryNeeded(cinfo, writer.file_row_bytes, bmp_stream_writer_file_size(cinfo, &writer));
}

}  // namespace

// Everything one decode needs, alive for the whole Decode call. The
// decompression object's client_data points here.
struct TIJGJpeg::TDecodeRecords : TJpegCallState {
    jpeg_error_mgr err{};
    TProgressRecord progress{};
    TIJGJpeg* messageHook = nullptr;   // receives every library message
    TIJGJpeg* progressHook = nullptr;  // receives progress, with ProgressReport
    TStream* input = nullptr;          // the streams this decode owns
    TStream* output = nullptr;
    IRowObserver* rowObserver = nullptr;  // told of the rows, from RowsStart until RowsEnd
    int scansAllowed = kMaxJpegScans;     // for this picture's size
};

// The callbacks libjpeg calls. Each one does its C++ work through
// JpegCallOrJumpBack and raises its own exceptions with JpegRaise, so that
// they reach the guard around the library call (see JpegGuard.h).
struct TIJGJpegHooks {
    static TIJGJpeg::TDecodeRecords* Records(j_common_ptr cinfo)
    {
        return static_cast<TIJGJpeg::TDecodeRecords*>(JpegCallState(cinfo));
    }

    static void OutputMessage(j_common_ptr cinfo)
    {
        char text[JMSG_LENGTH_MAX];
        (*cinfo->err->format_message)(cinfo, text);
        if (TIJGJpeg* hook = Records(cinfo)->messageHook)
            JpegCallOrJumpBack(cinfo, [hook, &text] { hook->MessageHook(text); });
    }

    static void ErrorExit(j_common_ptr cinfo)
    {
        // Memory that cannot be had is the platform's out-of-memory error,
        // not a message about the picture.
        if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY)
            JpegRaise<EOutOfMemory>(cinfo);
        (*cinfo->err->output_message)(cinfo);
        // The report has run the ErrorStop rule, so the abort flag is normally
        // set now. When it is not (ErrorStop false, or the OnError handler
        // failed) the library still cannot go on: the decode ends the same
        // quiet way.
        JpegRaise<EIJGInnerError>(cinfo, IJGJpegMessages::Aborted);
    }

    // Stops a decode past the scan limit; otherwise reports only when the
    // whole-number percent of the pass changes. The library calls it at
    // every scan while it reads a multi-scan file.
    static void ProgressMonitor(j_common_ptr cinfo)
    {
        if (j_decompress_ptr decompressor = Decompressor(cinfo);
            decompressor && decompressor->input_scan_number > Records(cinfo)->scansAllowed)
            ERREXIT1(cinfo, JERR_TOO_MANY_SCANS, Records(cinfo)->scansAllowed);
        TProgressRecord* p = ProgressRecordOf(cinfo);
        const int32_t total = p->pub.total_passes + p->extra_passes_total;
        const int32_t percent =
            p->pub.pass_limit > 0 ? int32_t(int64_t(p->pub.pass_counter) * 100 / p->pub.pass_limit) : 0;
        if (percent == p->last_percent)
            return;
        p->last_percent = percent;
        if (total <= 1)
            return;
        const int32_t position = (p->pub.completed_passes + p->extra_passes_done) * 100 + percent;
        if (TIJGJpeg* hook = Records(cinfo)->progressHook)
            JpegCallOrJumpBack(cinfo, [hook, total, position] { hook->ProgressHook(total * 100, position); });
    }

    static void RowStored(j_decompress_ptr cinfo, bmp_stream_writer*, JDIMENSION row, const JSAMPLE* data)
    {
        if (IRowObserver* observer = Records(Common(cinfo))->rowObserver)
            observer->RowStored(int32_t(row), data);
    }

    static JSAMPLE* RowPlace(j_decompress_ptr cinfo, bmp_stream_writer*, JDIMENSION row)
    {
        IRowObserver* observer = Records(Common(cinfo))->rowObserver;
        return observer ? observer->RowPlace(int32_t(row)) : nullptr;
    }
};

TIJGJpeg::TIJGJpeg(TComponent* owner) : TComponent(owner), cinfo_(std::make_unique<jpeg_decompress_struct>())
{
}

TIJGJpeg::~TIJGJpeg() = default;

void TIJGJpeg::SetQuality(int32_t value)
{
    quality_ = value > 100 ? 100 : value < 0 ? 0 : value;
}

void TIJGJpeg::SetProgressBar(TProgressState* value)
{
    if (value == progressBar_)
        return;
    if (progressBarComponent_)
        RemoveFreeNotification(progressBarComponent_);
    progressBar_ = value;
    progressBarComponent_ = value;
    if (value)
        value->FreeNotification(this);
}

void TIJGJpeg::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Compared as the component pointer kept at assignment: the bar's own
    // part is already gone when this arrives.
    if (operation == TOperation::opRemove && component && component == progressBarComponent_) {
        progressBar_ = nullptr;
        progressBarComponent_ = nullptr;
    }
}

void TIJGJpeg::Decode()
{
    // A handler may call in while this component decodes: refused before
    // anything of the running decode is touched.
    if (decodeState_ != TDecodeState::Idle)
        throw EIJGJpegError(IJGJpegMessages::Busy);

    firstReport_ = true;
    decodeState_ = TDecodeState::Decoding;
    abort_ = false;

    TDecodeRecords records;
    records.input = InputStream;
    records.output = OutputStream;
    std::memset(cinfo_.get(), 0, sizeof(jpeg_decompress_struct));
    AttachJpegCallState(cinfo_.get(), &records);
    try {
        RunSteps(records);
    } catch (...) {
        CleanUp(records);
        throw;
    }
    CleanUp(records);
}

void TIJGJpeg::RunSteps(TDecodeRecords& records)
{
    if (!records.input || !records.output)
        throw EIJGJpegError(IJGJpegMessages::StreamsNotReady);

    j_decompress_ptr cinfo = cinfo_.get();
    try {
        JpegGuard(cinfo, [&] { jpeg_std_error(&records.err); });
        records.err.error_exit = TIJGJpegHooks::ErrorExit;
        records.err.output_message = TIJGJpegHooks::OutputMessage;
        records.err.jpeg_message_table = ProgramMessageTable();
        jpeg_add_program_messages(&records.err);
        records.messageHook = this;
        cinfo->err = &records.err;

        JpegGuard(cinfo, [&] {
            jpeg_create_decompress(cinfo);
            SaveExifSegments(cinfo);
        });
        // Every virtual array (the picture store, a progressive picture's
        // coefficients) stays in memory: there is no backing store.
        cinfo->mem->max_memory_to_use = LONG_MAX;

        records.input->Seek(0, TSeekOrigin::soBeginning);
        records.output->Seek(0, TSeekOrigin::soBeginning);

        JpegGuard(cinfo, [&] { jpeg_stream_src(cinfo, records.input); });
        orientation_ = TOrientation::Stored;
        JpegGuard(cinfo, [&] { jpeg_read_header(cinfo, TRUE); });
        orientation_ = SavedExifOrientation(cinfo);
        if (OnHeader) {
            const TIJGNotifyEvent handler = OnHeader;
            handler(this);
        }

        ApplyOutputSettings(cinfo, OutputSettings());

        // The progress record is attached in any case: its monitor keeps
        // the scan limit. Without ProgressReport it reports nothing.
        records.progress.pub.progress_monitor = TIJGJpegHooks::ProgressMonitor;
        records.progress.extra_passes_done = 0;
        records.progress.extra_passes_total = 0;
        records.progress.last_percent = -1;
        cinfo->progress = &records.progress.pub;
        if (progressReport_)
            records.progressHook = this;

        // Sizes come from the file: a few hundred bytes can declare a
        // picture of 65500 x 65500. The pixel limit first, which also
        // bounds the scans (a picture's work grows with its pixels even
        // where its memory is there): it is the same everywhere, so a
        // picture past it gets the same message wherever it is opened,
        // before the BMP's size or the memory (the web page has at most
        // 4 GiB) could refuse it otherwise.
        EnsurePixelsWithinLimit(cinfo->image_width, cinfo->image_height);
        bmp_stream_writer* writer = nullptr;
        JpegGuard(cinfo, [&] { writer = jinit_bmp_stream_writer(cinfo); });
        writer->output_stream = records.output;

        // Then the memory, before the library allocates its buffers, as the
        // platform's out-of-memory error.
        EnsureMemoryFor(MemoryNeeded(cinfo, *writer));
        records.scansAllowed =
            JpegScansAllowed(uint64_t(cinfo->image_width) * cinfo->image_height, PixelLimit::Current());

        JpegGuard(cinfo, [&] { jpeg_start_decompress(cinfo); });
        // The observer first: the first row's place may be its own.
        if (RowObserver) {
            RowObserver->RowsStart(int32_t(cinfo->output_width), int32_t(cinfo->output_height),
                                   8 * cinfo->output_components);
            records.rowObserver = RowObserver;
            writer->row_stored = TIJGJpegHooks::RowStored;
            writer->row_place = TIJGJpegHooks::RowPlace;
        }
        JpegGuard(cinfo, [&] { writer->start_output(cinfo, writer); });
        JpegGuard(cinfo, [&] {
            while (cinfo->output_scanline < cinfo->output_height && !abort_) {
                const JDIMENSION rows =
                    jpeg_read_scanlines(cinfo, writer->row_buffer, writer->row_buffer_height);
                writer->put_rows(cinfo, writer, rows);
            }
        });

        // The library's last pass counts as done while the file is written.
        records.progress.pub.completed_passes = records.progress.pub.total_passes;
        // Writing the file gives the rows' memory back.
        EndRows(records);
        JpegGuard(cinfo, [&] { writer->finish_output(cinfo, writer); });
        JpegGuard(cinfo, [&] { jpeg_finish_decompress(cinfo); });

        if (progressReport_ && records.progressHook)
            records.progressHook->ProgressHook(0, -1);

        records.output->Seek(0, TSeekOrigin::soBeginning);
        if (OnFinish) {
            const TIJGNotifyEvent handler = OnFinish;
            handler(this);
        }
    } catch (const EIJGInnerError&) {
        // The library gave up; its message has been reported already.
    }
}

void TIJGJpeg::CleanUp(TDecodeRecords& records)
{
    j_decompress_ptr cinfo = cinfo_.get();
    EndRows(records);  // a decode that stopped early frees the rows here
    JpegGuard(cinfo, [&] { jpeg_destroy_decompress(cinfo); });  // nothing if never created
    std::memset(cinfo, 0, sizeof(jpeg_decompress_struct));
    decodeState_ = TDecodeState::Idle;

    // A member a handler reassigned meanwhile holds a stream for a later
    // decode; it is left alone.
    if (InputStream == records.input)
        InputStream = nullptr;
    if (OutputStream == records.output)
        OutputStream = nullptr;
    TStream* input = std::exchange(records.input, nullptr);
    TStream* output = std::exchange(records.output, nullptr);
    delete input;
    if (output != input)  // one stream given for both is freed once
        delete output;

    if (progressBar_)
        progressBar_->SetPosition(0);
}

void TIJGJpeg::EndRows(TDecodeRecords& records) noexcept
{
    if (IRowObserver* observer = std::exchange(records.rowObserver, nullptr))
        observer->RowsEnd();
}

void TIJGJpeg::MessageHook(const std::string& text)
{
    reportedText_ = text;
    Report(TReport::Error);
}

void TIJGJpeg::ProgressHook(int32_t total, int32_t position)
{
    reportedTotal_ = total;
    reportedPosition_ = position;
    Report(TReport::Progress);
}

void TIJGJpeg::Report(TReport report)
{
    // A handler's exception stops here: the application shows it and the
    // library goes on as after any report.
    try {
        if (report == TReport::Progress)
            ProgressReportHandler();
        else
            ErrorReportHandler();
    } catch (...) {
        ReportHandlerException(std::current_exception());
    }
}

void TIJGJpeg::ProgressReportHandler()
{
    if (OnCallback) {
        const TIJGCallbackEvent handler = OnCallback;
        handler(this, reportedTotal_, reportedPosition_);
    }
    if (!progressBar_)  // also when the handler destroyed it
        return;
    if (firstReport_) {
        firstReport_ = false;
        progressBar_->SetMin(0);
        progressBar_->SetMax(reportedTotal_);
        rememberedMax_ = reportedTotal_;
    }
    progressBar_->SetPosition(reportedPosition_ >= 0 ? reportedPosition_ : rememberedMax_);
}

void TIJGJpeg::ErrorReportHandler()
{
    if (OnError) {
        const TIJGErrorEvent handler = OnError;
        handler(this, reportedText_);
    }
    if (errorStop_ && decodeState_ == TDecodeState::Decoding)
        abort_ = true;
}
