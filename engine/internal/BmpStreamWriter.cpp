#include "engine/internal/BmpStreamWriter.h"

#include <jerror.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "engine/internal/JpegGuard.h"
#include "engine/internal/JpegRecords.h"
#include "engine/internal/ProgressRecord.h"
#include "engine/internal/BmpFormat.h"
#include "engine/LargeMemory.h"
#include "engine/Streams.h"

namespace {

using namespace BmpFormat;

// 8-bit pictures get a full table, whatever the library's colour map holds.
constexpr uint32_t kColorTableEntries = 256;
constexpr uint32_t kColorTableSize = kQuadSize * kColorTableEntries;

bool FullColor(j_decompress_ptr cinfo)
{
    return BmpFullColourSpace(cinfo->out_color_space) && !cinfo->quantize_colors;
}

uint64_t HeaderSize(j_decompress_ptr cinfo)
{
    return kFileHeaderSize + kInfoHeaderSize + (FullColor(cinfo) ? 0 : kColorTableSize);
}

// Writes to the output stream; what the stream raises goes back to the guard.
int32_t Write(j_decompress_ptr cinfo, TStream* stream, const void* data, uint32_t count)
{
    return JpegCallOrJumpBack(cinfo, [=] { return stream->Write(data, int32_t(count)); });
}

// The library keeps the picture store in blocks of at most this many bytes
// (its largest single allocation), each holding whole consecutive rows.
constexpr uint64_t kLibraryChunk = 1000000000;

JSAMPROW StoreRow(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION k)
{
    JSAMPARRAY rows = (*cinfo->mem->access_virt_sarray)(Common(cinfo), writer->image_store, k, 1, TRUE);
    if (k == 0) {
        // Filling the store page by page costs more than decoding the
        // picture: large pages cut its page faults five-hundredfold.
        const uint64_t rowsPerChunk = std::max<uint64_t>(1, kLibraryChunk / writer->file_row_bytes);
        const uint64_t advised = std::min<uint64_t>(cinfo->output_height, rowsPerChunk);
        AdviseLargePages(rows[0], advised * writer->file_row_bytes);
    }
    return rows[0];
}

JSAMPROW NextStoreRow(j_decompress_ptr cinfo, bmp_stream_writer* writer)
{
    return StoreRow(cinfo, writer, writer->next_row++);
}

// The rows of the store that are in the stream already are not read again.
// Their memory goes back to the system while the file is written, so that
// the end of a decode does not hold the whole picture twice, in the store
// and in the stream. Only where the store is one block of the library's, so
// that everything between two of its rows is the store's own; a larger
// store (over a gigabyte) keeps its memory until the library frees it.
class TWrittenRows {
public:
    TWrittenRows(JDIMENSION height, JDIMENSION rowBytes)
        : rowBytes_(rowBytes),
          // With margins for the library's padding of each row to its
          // alignment and for the header before its block.
          oneBlock_(uint64_t(height) * (rowBytes + 128) + 4096 <= kLibraryChunk)
    {
    }

    // The row just written; the store's rows come from its last to its first.
    void Add(const JSAMPLE* row)
    {
        if (!oneBlock_)
            return;
        if (kept_ == 0)
            kept_ = reinterpret_cast<uintptr_t>(row) + rowBytes_;
        // Whole large pages only, between the last row written and what
        // went back before.
        const uintptr_t top = kept_ & ~(kLargePage - 1);
        const uintptr_t bottom = (reinterpret_cast<uintptr_t>(row) + kLargePage - 1) & ~(kLargePage - 1);
        if (top > bottom) {
            ReleaseLargePages(reinterpret_cast<void*>(bottom), top - bottom);
            kept_ = bottom;
        }
    }

private:
    static constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

    const JDIMENSION rowBytes_;
    const bool oneBlock_;
    uintptr_t kept_ = 0;  // the store's memory below this address is still held
};
// Lives across the writes, which may jump back to the guard.
static_assert(std::is_trivially_destructible_v<TWrittenRows>);

// Tells the observer, if any, of the row just filled.
void RowStored(j_decompress_ptr cinfo, bmp_stream_writer* writer, const JSAMPLE* row)
{
    if (writer->row_stored)
        (*writer->row_stored)(cinfo, writer, writer->next_row - 1, row);
}

// The file's two headers, in the file's bytes.
void MakeHeaders(j_decompress_ptr cinfo, const bmp_stream_writer* writer, uint8_t* fileHeader,
                 uint8_t* infoHeader)
{
    const bool fullColor = FullColor(cinfo);
    std::memset(fileHeader, 0, kFileHeaderSize);
    fileHeader[FileHeader::kType] = kSignature[0];
    fileHeader[FileHeader::kType + 1] = kSignature[1];
    Put32(fileHeader + FileHeader::kFileSize, uint32_t(bmp_stream_writer_file_size(cinfo, writer)));
    Put32(fileHeader + FileHeader::kDataOffset, uint32_t(HeaderSize(cinfo)));

    std::memset(infoHeader, 0, kInfoHeaderSize);
    Put32(infoHeader + InfoHeader::kSize, kInfoHeaderSize);
    Put32(infoHeader + InfoHeader::kWidth, cinfo->output_width);
    Put32(infoHeader + InfoHeader::kHeight, cinfo->output_height);
    Put16(infoHeader + InfoHeader::kPlanes, 1);
    Put16(infoHeader + InfoHeader::kBitCount, fullColor ? 24 : 8);
    if (cinfo->density_unit == 2) {  // dots per centimetre
        Put32(infoHeader + InfoHeader::kXPelsPerMeter, uint32_t(cinfo->X_density) * 100);
        Put32(infoHeader + InfoHeader::kYPelsPerMeter, uint32_t(cinfo->Y_density) * 100);
    }
    Put32(infoHeader + InfoHeader::kColorsUsed, fullColor ? 0 : kColorTableEntries);
}

// Reports the file's pass at row k of height, as the library reports its own.
void ReportFilePass(j_decompress_ptr cinfo, JDIMENSION k, JDIMENSION height)
{
    if (TProgressRecord* progress = ProgressRecordOf(cinfo)) {
        progress->pub.pass_counter = long(k);
        progress->pub.pass_limit = long(height);
        (*progress->pub.progress_monitor)(Common(cinfo));
    }
}

// Where full-colour row k (top row first) goes: its place in the stream's
// file image, or the store's row.
JSAMPROW FullColourRow(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION k)
{
    if (writer->row_place != nullptr)
        if (JSAMPLE* place = (*writer->row_place)(cinfo, writer, k))
            return place;
    if (writer->file_rows != nullptr)
        return writer->file_rows + uint64_t(cinfo->output_height - 1 - k) * writer->file_row_bytes;
    return StoreRow(cinfo, writer, k);
}

// The library decodes each full-colour row straight into its place, already
// in the file's blue, green, red order: this only pads the row and points
// the library at the next one.
void put_rows_24(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION)
{
    JSAMPROW const row = writer->row_buffer[0];
    std::memset(row + writer->row_bytes, 0, size_t(writer->pad_bytes));
    writer->next_row++;
    RowStored(cinfo, writer, row);
    if (writer->next_row < cinfo->output_height)
        writer->row_buffer[0] = FullColourRow(cinfo, writer, writer->next_row);
}

void start_output(j_decompress_ptr cinfo, bmp_stream_writer* writer)
{
    if (writer->put_rows != put_rows_24)
        return;
    // Into a plain memory stream the rows go where the file has them,
    // bottom row first, behind its headers: no store and no copy of the
    // picture at the end. The stream's content stays as it was until the
    // file is finished.
    TStream* const stream = writer->output_stream;
    if (stream != nullptr && typeid(*stream) == typeid(TMemoryStream)) {
        auto* memory = static_cast<TMemoryStream*>(stream);
        const uint64_t fileSize = bmp_stream_writer_file_size(cinfo, writer);
        uint8_t* file = JpegCallOrJumpBack(cinfo, [=] { return memory->Room(int64_t(fileSize)); });
        MakeHeaders(cinfo, writer, file, file + kFileHeaderSize);
        writer->file_rows = file + HeaderSize(cinfo);
    }
    if (cinfo->output_height > 0)
        writer->row_buffer[0] = FullColourRow(cinfo, writer, 0);
}

void put_rows_8(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION)
{
    JSAMPROW out = NextStoreRow(cinfo, writer);
    std::memcpy(out, writer->row_buffer[0], cinfo->output_width);
    std::memset(out + cinfo->output_width, 0, size_t(writer->pad_bytes));
    RowStored(cinfo, writer, out);
}

void FillColorTable(j_decompress_ptr cinfo, uint8_t* table)
{
    std::memset(table, 0, kColorTableSize);
    if (cinfo->colormap == nullptr) {
        for (uint32_t i = 0; i < kColorTableEntries; ++i) {
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = uint8_t(i);
        }
        return;
    }
    const int entries = cinfo->actual_number_of_colors;
    if (entries > int(kColorTableEntries))
        ERREXIT1(cinfo, JERR_BMP_MAP_ENTRIES, entries);
    for (int i = 0; i < entries; ++i) {
        uint8_t* e = table + 4 * i;
        if (cinfo->out_color_components == 3) {
            e[0] = cinfo->colormap[2][i];
            e[1] = cinfo->colormap[1][i];
            e[2] = cinfo->colormap[0][i];
        } else {
            e[0] = e[1] = e[2] = cinfo->colormap[0][i];
        }
    }
}

void finish_output(j_decompress_ptr cinfo, bmp_stream_writer* writer)
{
    const bool fullColor = FullColor(cinfo);
    const uint64_t fileSize = bmp_stream_writer_file_size(cinfo, writer);
    TStream* const stream = writer->output_stream;
    TProgressRecord* progress = ProgressRecordOf(cinfo);
    const JDIMENSION height = cinfo->output_height;

    if (writer->file_rows != nullptr) {
        // The rows are in the stream already: the file becomes its content.
        // The pass is reported row by row as when they are copied; a decode
        // stopped early ends where the copy would, at the first missing row,
        // the headers written.
        auto* memory = static_cast<TMemoryStream*>(stream);
        if (writer->next_row < height) {
            ReportFilePass(cinfo, 0, height);
            JpegCallOrJumpBack(cinfo, [=] { memory->Commit(kFileHeaderSize + kInfoHeaderSize); });
            ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
        }
        for (JDIMENSION k = 0; k < height; ++k)
            ReportFilePass(cinfo, k, height);
        JpegCallOrJumpBack(cinfo, [=] { memory->Commit(int64_t(fileSize)); });
        if (progress != nullptr)
            progress->extra_passes_done++;
        return;
    }

    // A memory stream gets its room at once: growing it row by row would copy
    // the picture and hold two buffers at the peak. The stream's own
    // allocation asks for large pages.
    if (auto* memory = dynamic_cast<TMemoryStream*>(stream))
        JpegCallOrJumpBack(cinfo, [=] { memory->Reserve(memory->Position() + int64_t(fileSize)); });

    uint8_t fileHeader[kFileHeaderSize];
    uint8_t infoHeader[kInfoHeaderSize];
    MakeHeaders(cinfo, writer, fileHeader, infoHeader);
    if (Write(cinfo, stream, fileHeader, kFileHeaderSize) != int32_t(kFileHeaderSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    if (Write(cinfo, stream, infoHeader, kInfoHeaderSize) != int32_t(kInfoHeaderSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);

    if (!fullColor) {
        uint8_t table[kColorTableSize];
        FillColorTable(cinfo, table);
        Write(cinfo, stream, table, kColorTableSize);
    }

    TWrittenRows writtenRows(height, writer->file_row_bytes);
    for (JDIMENSION k = 0; k < height; ++k) {
        ReportFilePass(cinfo, k, height);
        JSAMPARRAY rows =
            (*cinfo->mem->access_virt_sarray)(Common(cinfo), writer->image_store, height - 1 - k, 1, FALSE);
        Write(cinfo, stream, rows[0], writer->file_row_bytes);
        writtenRows.Add(rows[0]);
    }
    if (progress != nullptr)
        progress->extra_passes_done++;
}

}  // namespace

bmp_stream_writer* jinit_bmp_stream_writer(j_decompress_ptr cinfo)
{
    auto* writer = AllocSmall<bmp_stream_writer>(cinfo, JPOOL_IMAGE);
    std::memset(writer, 0, sizeof(*writer));
    writer->start_output = start_output;
    writer->finish_output = finish_output;

    // Full colour is asked of the library in the file's own order, so that
    // no pass swaps red and blue.
    if (cinfo->out_color_space == JCS_RGB && !cinfo->quantize_colors)
        cinfo->out_color_space = kBmpFullColourSpace;
    if (cinfo->out_color_space == JCS_GRAYSCALE)
        writer->put_rows = put_rows_8;
    else if (cinfo->out_color_space == JCS_RGB && cinfo->quantize_colors)
        writer->put_rows = put_rows_8;
    else if (cinfo->out_color_space == kBmpFullColourSpace)
        writer->put_rows = put_rows_24;
    else
        ERREXIT(cinfo, JERR_BMP_OUTPUT_SPACE);

    jpeg_calc_output_dimensions(cinfo);

    writer->row_bytes = cinfo->output_width * JDIMENSION(cinfo->output_components);
    writer->file_row_bytes =
        JDIMENSION(RowStride(cinfo->output_width, 8 * uint32_t(cinfo->output_components)));
    writer->pad_bytes = int32_t(writer->file_row_bytes - writer->row_bytes);

    // The file-size field has 32 bits; a bigger picture would get a wrong
    // header, so it is refused before anything is allocated or decoded.
    if (bmp_stream_writer_file_size(cinfo, writer) > 0xFFFFFFFFu)
        ERREXIT2(cinfo, JERR_BMP_TOO_BIG, int(cinfo->output_width), int(cinfo->output_height));

    writer->image_store = (*cinfo->mem->request_virt_sarray)(Common(cinfo), JPOOL_IMAGE, FALSE,
                                                             writer->file_row_bytes, cinfo->output_height, 1);
    writer->next_row = 0;

    if (TProgressRecord* progress = ProgressRecordOf(cinfo))
        progress->extra_passes_total++;  // writing the file is a pass of its own

    writer->row_buffer = (*cinfo->mem->alloc_sarray)(Common(cinfo), JPOOL_IMAGE, writer->file_row_bytes, 1);
    writer->row_buffer_height = 1;
    return writer;
}

uint64_t bmp_stream_writer_file_size(j_decompress_ptr cinfo, const bmp_stream_writer* writer)
{
    return HeaderSize(cinfo) + uint64_t(writer->file_row_bytes) * cinfo->output_height;
}

uint64_t bmp_stream_file_size(j_decompress_ptr cinfo)
{
    return HeaderSize(cinfo) +
           RowStride(uint64_t(cinfo->output_width), 8 * uint32_t(cinfo->output_components)) *
               cinfo->output_height;
}
