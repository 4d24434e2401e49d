/*
 * Turns a decompressed JPEG into an uncompressed BMP on a stream. jinit_bmp_stream_writer sizes
 * the rows and requests a libjpeg virtual array, so it has to run before libjpeg realizes its
 * virtual arrays. Each scan line then goes from row_buffer through put_rows into that array, top
 * row first. Nothing reaches the stream until finish_output, which writes headers, an optional
 * colour table and the rows from last to first. A C++ exception from the stream is caught and kept
 * before control jumps back, so it never unwinds through libjpeg's C frames.
 */
#include "jpeg/BmpStreamWriter.h"

#include <jerror.h>

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "jpeg/JpegGuard.h"
#include "jpeg/ProgressRecord.h"
#include "platform/Streams.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kColorTableEntries = 256;
constexpr uint32_t kColorTableSize = 4 * kColorTableEntries;

j_common_ptr Common(j_decompress_ptr cinfo)
{
    return reinterpret_cast<j_common_ptr>(cinfo);
}

// Low byte first whatever the host's byte order, as BMP fields need: with Put32, 1078 (0x436)
// becomes 36 04 00 00.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The one test for 24-bit output, shared by the size check, the headers and the colour table. The
// colour space and quantize_colors must therefore not change between jinit_bmp_stream_writer and
// finish_output.
bool FullColor(j_decompress_ptr cinfo)
{
    return cinfo->out_color_space == JCS_RGB && !cinfo->quantize_colors;
}

// 54 bytes for 24-bit output, or 1078 with the 1024-byte colour table. This is also the offset of
// the first pixel row.
uint64_t HeaderSize(j_decompress_ptr cinfo)
{
    return kFileHeaderSize + kInfoHeaderSize + (FullColor(cinfo) ? 0 : kColorTableSize);
}

// Stream calls catch what the stream raises; the caller jumps back.
bool WriteKept(j_decompress_ptr cinfo, TStream* stream, const void* data, int32_t count,
               int32_t& written) noexcept
{
    try {
        written = stream->Write(data, count);
        return true;
    } catch (...) {
        // Only keeps the exception; the jump is left to the caller, so that this handler has ended
        // before the frames are abandoned.
        JpegKeepException(Common(cinfo));
        return false;
    }
}

// Asks for huge pages on the whole 2 MiB blocks of a buffer that is about to
// be written from end to end: a fault per 2 MiB instead of per 4 KiB. A
// hint only; where it is not available nothing changes.
void AdviseHugePages([[maybe_unused]] uint8_t* begin, [[maybe_unused]] uint64_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    // Rounds the start up and the end down, so memory outside the buffer is never advised. A
    // buffer from 3 MiB to 9 MiB gives 4 MiB to 8 MiB; one holding no whole block gives last <=
    // first and is skipped.
    const uintptr_t first = (uintptr_t(begin) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (uintptr_t(begin) + uintptr_t(size)) & ~(kHuge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

// A memory stream gets its room at once: growing it row by row would copy
// the picture and hold two buffers at the peak.
bool ReserveKept(j_decompress_ptr cinfo, TStream* stream, uint64_t size) noexcept
{
    try {
        if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
            // The BMP may start behind bytes already in the stream, so the room is counted from
            // the current position. Memory() is asked only after Reserve, which may move the
            // block.
            const int64_t at = memory->Position();
            memory->Reserve(at + int64_t(size));
            AdviseHugePages(const_cast<uint8_t*>(memory->Memory()) + at, size);
        }
        return true;
    } catch (...) {
        JpegKeepException(Common(cinfo));
        return false;
    }
}

void start_output(j_decompress_ptr, bmp_stream_writer*) {}

// Hands out the rows strictly in order: libjpeg raises an error when a writer skips rows of an
// array that is not pre-zeroed.
JSAMPROW NextStoreRow(j_decompress_ptr cinfo, bmp_stream_writer* writer)
{
    JSAMPARRAY rows = (*cinfo->mem->access_virt_sarray)(Common(cinfo), writer->image_store,
                                                         writer->next_row, 1, TRUE);
    writer->next_row++;
    return rows[0];
}

void put_rows_24(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION)
{
    JSAMPROW out = NextStoreRow(cinfo, writer);
    const JSAMPLE* in = writer->row_buffer[0];
    JDIMENSION x = 0;
    // Red, green, blue to blue, green, red a pixel at a time through one
    // 32-bit word; the fourth byte written is the next pixel's and is
    // overwritten by it, so the last pixel is left to the byte loop.
    for (; x + 1 < cinfo->output_width; ++x) {
        // Relies on a little-endian host: bytes 10 20 30 load as 0x..302010, become 0x102030 and
        // are stored as 30 20 10. The load also reads one byte of the next pixel, another reason
        // to stop before the last one.
        uint32_t rgbx;
        std::memcpy(&rgbx, in, 4);
        const uint32_t bgr = (rgbx & 0xFF) << 16 | (rgbx & 0xFF00) | (rgbx >> 16 & 0xFF);
        std::memcpy(out, &bgr, 4);
        in += 3;
        out += 3;
    }
    for (; x < cinfo->output_width; ++x) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        in += 3;
        out += 3;
    }
    // Here out stands just behind the last pixel. The array is not pre-zeroed, so without this the
    // padding would carry arbitrary bytes into the file.
    std::memset(out, 0, size_t(writer->pad_bytes));
}

void put_rows_8(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION)
{
    JSAMPROW out = NextStoreRow(cinfo, writer);
    std::memcpy(out, writer->row_buffer[0], cinfo->output_width);
    std::memset(out + cinfo->output_width, 0, size_t(writer->pad_bytes));
}

// A BMP entry is blue, green, red and a zero byte, while colormap[0] holds red. Without a colour
// map the samples are grey levels, so entry i is grey i. Entries beyond the map stay black, which
// keeps the table at its fixed size.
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
    const uint32_t headerSize = uint32_t(HeaderSize(cinfo));
    // Widened before multiplying so the product cannot wrap. The limit in jinit_bmp_stream_writer
    // makes the later cast to 32 bits lossless.
    const uint64_t fileSize = headerSize + uint64_t(writer->file_row_bytes) * cinfo->output_height;
    int32_t written = 0;

    if (!ReserveKept(cinfo, writer->output_stream, fileSize))
        JpegJumpBack(Common(cinfo));

    uint8_t fileHeader[kFileHeaderSize] = {};
    fileHeader[0] = 'B';
    fileHeader[1] = 'M';
    Put32(fileHeader + 2, uint32_t(fileSize));
    Put32(fileHeader + 10, headerSize);
    if (!WriteKept(cinfo, writer->output_stream, fileHeader, kFileHeaderSize, written))
        JpegJumpBack(Common(cinfo));
    if (written != int32_t(kFileHeaderSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);

    // Fields left at zero count too: compression 0 means plain rows, for which an image size of 0
    // is allowed.
    uint8_t infoHeader[kInfoHeaderSize] = {};
    Put32(infoHeader + 0, kInfoHeaderSize);
    Put32(infoHeader + 4, cinfo->output_width);
    Put32(infoHeader + 8, cinfo->output_height);
    Put16(infoHeader + 12, 1);
    Put16(infoHeader + 14, fullColor ? 24 : 8);
    if (cinfo->density_unit == 2) {  // dots per centimetre
        // BMP wants dots per metre: 118 per centimetre becomes 11800. For other density units both
        // fields stay 0.
        Put32(infoHeader + 24, uint32_t(cinfo->X_density) * 100);
        Put32(infoHeader + 28, uint32_t(cinfo->Y_density) * 100);
    }
    Put32(infoHeader + 32, fullColor ? 0 : kColorTableEntries);
    if (!WriteKept(cinfo, writer->output_stream, infoHeader, kInfoHeaderSize, written))
        JpegJumpBack(Common(cinfo));
    if (written != int32_t(kInfoHeaderSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);

    if (!fullColor) {
        uint8_t table[kColorTableSize];
        FillColorTable(cinfo, table);
        if (!WriteKept(cinfo, writer->output_stream, table, kColorTableSize, written))
            JpegJumpBack(Common(cinfo));
    }

    TProgressRecord* progress = ProgressRecordOf(cinfo);
    const JDIMENSION height = cinfo->output_height;
    for (JDIMENSION k = 0; k < height; ++k) {
        if (progress != nullptr) {
            progress->pub.pass_counter = long(k);
            progress->pub.pass_limit = long(height);
            (*progress->pub.progress_monitor)(Common(cinfo));
        }
        // A positive height in the header means bottom row first: with height 3 the rows go out as
        // 2, 1, 0. Reading a row that was never stored makes libjpeg raise an error, so every row
        // must have been put before.
        JSAMPARRAY rows = (*cinfo->mem->access_virt_sarray)(Common(cinfo), writer->image_store,
                                                             height - 1 - k, 1, FALSE);
        if (!WriteKept(cinfo, writer->output_stream, rows[0], int32_t(writer->file_row_bytes),
                       written))
            JpegJumpBack(Common(cinfo));
    }
    if (progress != nullptr)
        progress->extra_passes_done++;
}

}  // namespace

bmp_stream_writer* jinit_bmp_stream_writer(j_decompress_ptr cinfo)
{
    // Lives in libjpeg's image pool, which frees it; it must not be deleted. output_stream is left
    // null here and has to be set before finish_output.
    auto* writer = static_cast<bmp_stream_writer*>(
        (*cinfo->mem->alloc_small)(Common(cinfo), JPOOL_IMAGE, sizeof(bmp_stream_writer)));
    std::memset(writer, 0, sizeof(*writer));
    writer->start_output = start_output;
    writer->finish_output = finish_output;

    if (cinfo->out_color_space == JCS_GRAYSCALE)
        writer->put_rows = put_rows_8;
    else if (cinfo->out_color_space == JCS_RGB)
        writer->put_rows = cinfo->quantize_colors ? put_rows_8 : put_rows_24;
    else
        ERREXIT(cinfo, JERR_BMP_OUTPUT_SPACE);

    // Must come before the row sizes: it sets output_width, output_height and output_components,
    // the last being 1 for quantized colour.
    jpeg_calc_output_dimensions(cinfo);

    writer->row_bytes = cinfo->output_width * JDIMENSION(cinfo->output_components);
    // Rows are padded to a multiple of four: 5 RGB pixels take 15 bytes, stored as 16 with 1 byte
    // of padding.
    writer->file_row_bytes = (writer->row_bytes + 3) & ~JDIMENSION(3);
    writer->pad_bytes = int32_t(writer->file_row_bytes - writer->row_bytes);

    // The file-size field has 32 bits; a bigger picture would get a wrong
    // header, so it is refused before anything is allocated or decoded.
    if (HeaderSize(cinfo) + uint64_t(writer->file_row_bytes) * cinfo->output_height > 0xFFFFFFFFu)
        ERREXIT2(cinfo, JERR_BMP_TOO_BIG, int(cinfo->output_width), int(cinfo->output_height));

    writer->image_store = (*cinfo->mem->request_virt_sarray)(
        Common(cinfo), JPOOL_IMAGE, FALSE, writer->file_row_bytes, cinfo->output_height, 1);
    writer->next_row = 0;

    if (TProgressRecord* progress = ProgressRecordOf(cinfo))
        progress->extra_passes_total++;  // writing the file is a pass of its own

    writer->row_buffer = (*cinfo->mem->alloc_sarray)(Common(cinfo), JPOOL_IMAGE,
                                                     writer->file_row_bytes, 1);
    writer->row_buffer_height = 1;
    return writer;
}
