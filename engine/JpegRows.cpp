#include "engine/JpegRows.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/internal/DecodeBounds.h"
#include "engine/internal/BmpStreamWriter.h"
#include "engine/internal/AddonMessages.h"
#include "engine/ExifTag.h"
#include "engine/internal/JpegGuard.h"
#include "engine/internal/MessageTable.h"
#include "engine/internal/StreamSource.h"
#include "engine/internal/BmpFormat.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"
#include "engine/Streams.h"

#include <jerror.h>

// Everything the library object needs beside it for the reader's life. The
// object's client_data points here.
struct TJpegRowReader::TRecords : TJpegCallState {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    jpeg_progress_mgr progress{};
    bool created = false;
    bool message = false;  // the library has said something
    char text[JMSG_LENGTH_MAX] = {};
    int scansAllowed = kMaxJpegScans;  // for this picture's size
    // The decoder's checks before its decode pass for this file: its errors
    // are then the decoder's answer too.
    bool decoderWouldDecode = true;
    TJpegRowProgress report;
    int32_t lastPercent = -1;
};

namespace {

// Rows asked of the library at once.
constexpr int kRowsPerRead = 4;

// The file read ahead in large pieces: the stream source asks for a few
// kilobytes at a time, a system call each from the file itself.
class TReadAhead : public TStream {
public:
    explicit TReadAhead(const std::string& fileName) : file_(fileName, fmOpenRead), buffer_(kPiece) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        if (next_ == end_) {
            next_ = 0;
            end_ = std::max(0, file_.Read(buffer_.data(), kPiece));
        }
        const int32_t n = std::min(count, end_ - next_);
        if (n > 0)
            std::memcpy(buffer, buffer_.data() + next_, size_t(n));
        next_ += std::max(n, 0);
        return n;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        if (origin == TSeekOrigin::soCurrent)
            offset -= end_ - next_;  // from where the reader is, not the file
        next_ = end_ = 0;
        return file_.Seek(offset, origin);
    }

private:
    static constexpr int32_t kPiece = 256 * 1024;
    TFileStream file_;
    std::vector<uint8_t> buffer_;
    int32_t next_ = 0;
    int32_t end_ = 0;
};

TJpegRowReader::TRecords* RecordsOf(j_common_ptr cinfo)
{
    return static_cast<TJpegRowReader::TRecords*>(JpegCallState(cinfo));
}

// Keeps the first message; the reader raises it after the library call.
// Plain C work only: nothing here may throw.
void OutputMessage(j_common_ptr cinfo)
{
    TJpegRowReader::TRecords* records = RecordsOf(cinfo);
    if (!records->message) {
        (*cinfo->err->format_message)(cinfo, records->text);
        records->message = true;
    }
}

void ErrorExit(j_common_ptr cinfo)
{
    TJpegRowReader::TRecords* records = RecordsOf(cinfo);
    // The decoder says the same when this error is the library's first
    // message, unless it is memory, which the decoder raises as its own.
    const bool answer =
        !records->message && records->decoderWouldDecode && cinfo->err->msg_code != JERR_OUT_OF_MEMORY;
    OutputMessage(cinfo);
    // Plain characters: the exception's text is made inside the raise, as
    // nothing with a destructor may live in this frame across its jump.
    const char* const text = records->text;
    if (answer)
        JpegRaise<EJpegRowsRefused>(cinfo, text);
    JpegRaise<EJpegRowsUnavailable>(cinfo, text);
}

// The decoder's bound on the scans, with its message; and the progress,
// counted as the decoder counts it.
void ProgressMonitor(j_common_ptr cinfo)
{
    TJpegRowReader::TRecords* const r = RecordsOf(cinfo);
    if (j_decompress_ptr decompressor = Decompressor(cinfo);
        decompressor && decompressor->input_scan_number > r->scansAllowed)
        ERREXIT1(cinfo, JERR_TOO_MANY_SCANS, r->scansAllowed);
    if (!r->report)
        return;
    const jpeg_progress_mgr& p = r->progress;
    const int32_t percent =
        p.pass_limit > 0 ? int32_t(std::min<int64_t>(int64_t(p.pass_counter) * 100 / p.pass_limit, 100)) : 0;
    if (percent == r->lastPercent)
        return;
    r->lastPercent = percent;
    const int32_t position = p.completed_passes * 100 + percent;
    const int32_t total = std::max(1, p.total_passes) * 100;
    JpegCallOrJumpBack(cinfo, [r, position, total] { r->report(position, total); });
}

// The coefficients a file of more than one scan keeps until its last scan.
uint64_t CoefficientBytes(j_decompress_ptr cinfo)
{
    uint64_t bytes = 0;
    for (int i = 0; i < cinfo->num_components; ++i) {
        const jpeg_component_info& c = cinfo->comp_info[i];
        const uint64_t h = uint64_t(c.h_samp_factor), v = uint64_t(c.v_samp_factor);
        bytes += (c.width_in_blocks + h - 1) / h * h * ((c.height_in_blocks + v - 1) / v * v) * DCTSIZE2 *
                 sizeof(JCOEF);
    }
    return bytes;
}

}  // namespace

TJpegRowReader::TJpegRowReader(const std::string& fileName, const TJpegOutputSettings& settings)
    : TJpegRowReader(std::make_unique<TReadAhead>(fileName), settings)
{
}

TJpegRowReader::TJpegRowReader(std::unique_ptr<TStream> stream, const TJpegOutputSettings& settings)
    : stream_(std::move(stream)), records_(std::make_unique<TRecords>())
{
    TRecords* const r = records_.get();
    j_decompress_ptr const cinfo = &r->cinfo;
    try {
        jpeg_std_error(&r->err);
        // The decoder's messages, so that an answer here is its answer.
        r->err.jpeg_message_table = ProgramMessageTable();
        jpeg_add_program_messages(&r->err);
        r->err.error_exit = ErrorExit;
        r->err.output_message = OutputMessage;
        cinfo->err = &r->err;
        AttachJpegCallState(cinfo, r);
        JpegGuard(cinfo, [cinfo] {
            jpeg_create_decompress(cinfo);
            SaveExifSegments(cinfo);
        });
        r->created = true;
        cinfo->mem->max_memory_to_use = LONG_MAX;  // no backing store, as in the decoder
        r->progress.progress_monitor = ProgressMonitor;
        cinfo->progress = &r->progress;

        TStream* const stream = stream_.get();
        JpegGuard(cinfo, [cinfo, stream] { jpeg_stream_src(cinfo, stream); });
        JpegGuard(cinfo, [cinfo] { jpeg_read_header(cinfo, TRUE); });
        ThrowIfMessage();
        orientation_ = SavedExifOrientation(cinfo);

        ApplyOutputSettings(cinfo, settings);
        if (cinfo->quantize_colors ||
            (cinfo->out_color_space != JCS_RGB && cinfo->out_color_space != JCS_GRAYSCALE))
            throw EJpegRowsUnavailable("output other than 24-bit or grey pixels");
        JpegGuard(cinfo, [cinfo] { jpeg_calc_output_dimensions(cinfo); });
        width_ = int32_t(cinfo->output_width);
        height_ = int32_t(cinfo->output_height);
        grey_ = cinfo->out_color_space == JCS_GRAYSCALE;

        // The pixel limit first, as the decoder checks it.
        EnsurePixelsWithinLimit(cinfo->image_width, cinfo->image_height);
        // The decoder's BMP has a 32-bit size field and refuses what does
        // not fit in it.
        if (bmp_stream_file_size(cinfo) > 0xFFFFFFFFu)
            throw EJpegRowsUnavailable("too large for the decoder's BMP");

        // Whether the decoder would begin its decode: then its errors are
        // this reader's answer too. Its memory figure is the whole
        // picture's; this reader's own need is far smaller, and is what it
        // checks below, so a picture the window has no room for still
        // converts here.
        r->decoderWouldDecode =
            JpegDecodeMemoryNeeded(
                cinfo, BmpFormat::RowStride(cinfo->output_width, 8 * uint32_t(cinfo->output_components)),
                bmp_stream_file_size(cinfo)) <= MemoryGuard::Available();
        r->scansAllowed =
            JpegScansAllowed(uint64_t(cinfo->image_width) * cinfo->image_height, PixelLimit::Current());

        splittable_ = !cinfo->progressive_mode && cinfo->comps_in_scan == cinfo->num_components;
        // Sizes come from the file. A file of one scan takes a few rows: this
        // reader's rows and the library's rows of blocks for upsampling; only
        // a file of several scans makes the library hold every coefficient.
        const uint64_t rowBytes = uint64_t(cinfo->output_width) * uint64_t(cinfo->output_components);
        uint64_t need = rowBytes * (kRowsPerRead + 4 * uint64_t(cinfo->max_v_samp_factor) * DCTSIZE);
        if (!splittable_)
            need += CoefficientBytes(cinfo);
        EnsureMemoryFor(need);
    } catch (...) {
        Destroy();
        throw;
    }
}

TJpegRowReader::~TJpegRowReader()
{
    Destroy();
}

void TJpegRowReader::Destroy() noexcept
{
    if (!records_ || !records_->created)
        return;
    j_decompress_ptr const cinfo = &records_->cinfo;
    try {
        JpegGuard(cinfo, [cinfo] { jpeg_destroy_decompress(cinfo); });
    } catch (...) {
        // Freeing raises nothing the caller could act on.
    }
    records_->created = false;
}

void TJpegRowReader::SetProgress(TJpegRowProgress progress)
{
    records_->report = std::move(progress);
}

void TJpegRowReader::ThrowIfMessage() const
{
    if (records_->message)
        throw EJpegRowsUnavailable(records_->text);
}

void TJpegRowReader::ReadRows(int32_t firstRow, int32_t endRow, bool readToEnd, const TJpegRowSink& sink,
                              int32_t firstColumn, int32_t endColumn)
{
    if (read_)
        throw EJpegRowsUnavailable("the rows have been read");
    read_ = true;
    j_decompress_ptr const cinfo = &records_->cinfo;
    const JDIMENSION height = cinfo->output_height;
    const JDIMENSION first = JDIMENSION(std::clamp<int64_t>(firstRow, 0, height));
    const JDIMENSION end = JDIMENSION(std::clamp<int64_t>(endRow, first, height));

    JpegGuard(cinfo, [cinfo] { jpeg_start_decompress(cinfo); });
    ThrowIfMessage();

    // A crop's edge pixels come out of the upsampling without their outer
    // neighbours; a block of columns on either side keeps them out of the
    // columns asked for. The library widens the crop to whole blocks.
    JDIMENSION cropFrom = 0;
    const JDIMENSION width = cinfo->output_width;
    const int64_t margin = int64_t(cinfo->max_h_samp_factor) * DCTSIZE;
    const int64_t from = std::clamp<int64_t>(int64_t(firstColumn) - margin, 0, width);
    const int64_t to = std::clamp<int64_t>(int64_t(endColumn) + margin, from, width);
    if (to - from < int64_t(width) * 9 / 10 && to > from) {
        JDIMENSION cropWidth = JDIMENSION(to - from);
        cropFrom = JDIMENSION(from);
        JpegGuard(cinfo,
                  [cinfo, &cropFrom, &cropWidth] { jpeg_crop_scanline(cinfo, &cropFrom, &cropWidth); });
        ThrowIfMessage();
    }

    const size_t rowBytes = size_t(cinfo->output_width) * size_t(cinfo->output_components);
    std::vector<JSAMPLE> buffer(rowBytes * kRowsPerRead);
    JSAMPROW rows[kRowsPerRead];
    for (int k = 0; k < kRowsPerRead; ++k)
        rows[k] = buffer.data() + rowBytes * size_t(k);

    // The library passes over rows without their colour work, but a skip
    // to the very end reads nothing at all: the last row is always decoded,
    // so that every byte of the data goes through the library.
    const JDIMENSION skipTo = std::min(first, height - 1);
    if (skipTo > 0) {
        JpegGuard(cinfo, [cinfo, skipTo] { jpeg_skip_scanlines(cinfo, skipTo); });
        ThrowIfMessage();
    }
    const auto readRows = [&](JDIMENSION until) {
        while (cinfo->output_scanline < until) {
            const JDIMENSION y = cinfo->output_scanline;
            JDIMENSION got = 0;
            JSAMPROW* const into = rows;
            JpegGuard(cinfo, [cinfo, into, &got] { got = jpeg_read_scanlines(cinfo, into, kRowsPerRead); });
            ThrowIfMessage();
            if (got == 0)
                throw EJpegRowsUnavailable("no rows");
            for (JDIMENSION k = 0; k < got; ++k)
                if (y + k >= first && y + k < end)
                    sink(int32_t(y + k), rows[k], int32_t(cropFrom));
        }
    };
    readRows(end);
    if (!readToEnd) {
        JpegGuard(cinfo, [cinfo] { jpeg_abort_decompress(cinfo); });
        return;
    }
    if (cinfo->output_scanline + 1 < height) {
        const JDIMENSION rest = height - 1 - cinfo->output_scanline;
        JpegGuard(cinfo, [cinfo, rest] { jpeg_skip_scanlines(cinfo, rest); });
        ThrowIfMessage();
    }
    readRows(height);
    JpegGuard(cinfo, [cinfo] { jpeg_finish_decompress(cinfo); });
    ThrowIfMessage();
}
