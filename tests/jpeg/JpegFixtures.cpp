/*
 * Makes JPEG test files in memory with libjpeg's compressor, alters finished files at the level of
 * their marker segments, and takes BMP images apart so that pixels can be compared. MakeJpeg is
 * the source of pictures, and WithScans builds on it; the other edits accept finished JPEG bytes
 * and return a new vector. Compressor calls run inside JpegGuard with a TThrowingErrors attached
 * first, so a library error comes out as a C++ exception. The marker walks start at offset 2,
 * behind the start marker, and step by 2 plus the segment length, because that length counts
 * itself but not the marker. Djpeg sends bytes through an external decoder by way of temporary
 * files, and ParseBmp can read what it returns.
 */
#include "JpegFixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/internal/JpegGuard.h"
#include "engine/internal/BmpFormat.h"
#include "engine/Streams.h"

namespace JpegFixtures {

namespace {

// JPEG's numbers are big-endian.
void PutBig16(TBytes& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

// Reads through at(), so a length field cut off by the end of the data raises std::out_of_range.
// PutBig16 has no such check and relies on its caller for room.
uint16_t GetBig16(const TBytes& in, size_t at)
{
    return uint16_t(in.at(at) << 8 | in.at(at + 1));
}

}  // namespace

void TThrowingErrors::ErrorExit(j_common_ptr cinfo)
{
    // format_message fills in the message's parameters and expects a buffer of JMSG_LENGTH_MAX
    // bytes. libjpeg does not allow error_exit to return to it, hence the raise at the end.
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    JpegRaise<std::runtime_error>(cinfo, text);
}

// Depends on nothing but its arguments, so a test can compute the source sample again instead of
// keeping the picture.
uint8_t DetailSample(int x, int y, int c)
{
    const int t = (x + 2 * y + 97 * c) & 511;
    // A triangle wave: t = 255 and t = 256 both give 255, so it turns round without a jump, and t
    // = 300 gives 211.
    const int wave = t < 256 ? t : 511 - t;             // smooth gradients
    const int step = ((x / 61 + y / 47 + c) % 3) * 30;  // edges
    // Unsigned arithmetic, since the products are meant to wrap and signed overflow would be
    // undefined.
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const int noise = int(h & 31) - 16;  // fine texture
    // From coordinate 0 up, the sum stays between 0 + 0 - 16 + 20 = 4 and 153 + 60 + 15 + 20 =
    // 248. Sample (0, 0, 0) hashes to 0 and gives that 4. Negative coordinates can make step
    // negative, and there the clamp at 0 takes effect.
    const int v = wave * 3 / 5 + step + noise + 20;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

TBytes MakeJpeg(const TJpegOptions& o)
{
    // Zeroed so that jpeg_destroy_compress in the catch block finds a null memory manager if
    // creation itself failed.
    jpeg_compress_struct c{};
    TThrowingErrors errors;
    errors.AttachTo(&c);

    const int components = o.color == TColorModel::Rgb ? 3 : o.color == TColorModel::Grey ? 1 : 4;
    // With out null, jpeg_mem_dest allocates the buffer with malloc, so it must be released with
    // free. The size is final once jpeg_finish_compress has run.
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    try {
        JpegGuard(&c, [&] { jpeg_create_compress(&c); });
        JpegGuard(&c, [&] { jpeg_mem_dest(&c, &out, &outSize); });
        c.image_width = JDIMENSION(o.width);
        c.image_height = JDIMENSION(o.height);
        c.input_components = components;
        c.in_color_space = o.color == TColorModel::Rgb    ? JCS_RGB
                           : o.color == TColorModel::Grey ? JCS_GRAYSCALE
                                                          : JCS_CMYK;
        // jpeg_set_defaults needs the input colour space and component count set above, and it
        // resets the other parameters. Quality, scan script, density and sampling must therefore
        // come after it.
        JpegGuard(&c, [&] {
            jpeg_set_defaults(&c);
            jpeg_set_quality(&c, o.quality, TRUE);
            if (o.progressive)
                jpeg_simple_progression(&c);
        });
        // The compressor keeps a pointer to this script, so the array has to live until
        // jpeg_finish_compress.
        jpeg_scan_info twoScans[2]{};
        if (o.twoScans) {
            // Coefficient 0 alone, then 1 to 63; a script split like this makes the library write
            // a progressive file. Both scans name component 0 only, so the option suits grey
            // pictures: a colour one would have components without data, which the library
            // rejects.
            twoScans[0] = {.comps_in_scan = 1, .component_index = {0}, .Ss = 0, .Se = 0, .Ah = 0, .Al = 0};
            twoScans[1] = {.comps_in_scan = 1, .component_index = {0}, .Ss = 1, .Se = 63, .Ah = 0, .Al = 0};
            c.scan_info = twoScans;
            c.num_scans = 2;
        }
        c.restart_interval = JDIMENSION(o.restartInterval);
        // JFIF covers grey and YCbCr pictures, so the header is suppressed for CMYK whatever the
        // option says.
        c.write_JFIF_header = o.jfif && o.color != TColorModel::Cmyk;
        c.density_unit = UINT8(o.densityUnit);
        c.X_density = UINT16(o.xDensity);
        c.Y_density = UINT16(o.yDensity);
        // The default for colour is a first component of 2 x 2 against 1 x 1 for the others; equal
        // factors keep chroma at full size.
        if (o.fullChroma) {
            for (int i = 0; i < c.num_components; ++i)
                c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        }
        // Turns the default 2 x 2 of the first component into 2 x 1. After fullChroma the factor
        // is already 1 and nothing changes.
        if (o.chroma422)
            c.comp_info[0].v_samp_factor = 1;
        JpegGuard(&c, [&] { jpeg_start_compress(&c, TRUE); });
        // jpeg_start_compress has written the start marker and any JFIF header; the library
        // accepts extra markers from there until the first row is written.
        for (const auto& segment : o.markers)
            JpegGuard(&c, [&] {
                jpeg_write_marker(&c, segment.first, segment.second.data(), unsigned(segment.second.size()));
            });
        TBytes row(size_t(o.width) * size_t(components));
        for (int y = 0; y < o.height; ++y) {
            for (int x = 0; x < o.width; ++x)
                for (int k = 0; k < components; ++k)
                    row[size_t(x) * size_t(components) + size_t(k)] =
                        o.pixel ? o.pixel(x, y, k) : DetailSample(x, y, k);
            JSAMPROW rowPtr = row.data();
            JpegGuard(&c, [&] { jpeg_write_scanlines(&c, &rowPtr, 1); });
        }
        JpegGuard(&c, [&] { jpeg_finish_compress(&c); });
    } catch (...) {
        JpegGuard(&c, [&] { jpeg_destroy_compress(&c); });
        std::free(out);
        throw;
    }
    TBytes result(out, out + outSize);
    std::free(out);
    JpegGuard(&c, [&] { jpeg_destroy_compress(&c); });
    return result;
}

// A keep beyond the end gives a full copy.
TBytes CutOff(const TBytes& jpeg, size_t keep)
{
    return TBytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(std::min(keep, jpeg.size())));
}

TBytes PadToMultiple(const TBytes& jpeg, size_t multiple)
{
    // The insertion point is counted from the two-byte start marker, so data without one is
    // refused.
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        throw std::runtime_error("PadToMultiple: no JPEG start marker");
    size_t at = 2;
    // The length at offset 4 counts itself, so a usual header of length 16 ends at 4 + 16 = 20.
    // Only the marker code is tested, so another APP0 segment is skipped the same way.
    if (jpeg.size() >= 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0)
        at = 4 + GetBig16(jpeg, 4);  // keep the JFIF header right after the start
    // The extra 4 is the smallest comment segment, marker plus length. With multiple 512, 1000
    // bytes become 1024, but 1022 become 1536 because 2 bytes cannot hold a segment. The multiple
    // must not be 0.
    const size_t target = (jpeg.size() + 4 + multiple - 1) / multiple * multiple;
    size_t need = target - jpeg.size();
    TBytes pad;
    while (need > 0) {
        size_t segment = std::min<size_t>(need, 65537);  // marker + length + up to 65533 bytes
        // A rest of 1 to 3 bytes could not form a segment. For need = 65539 the first segment
        // shrinks from 65537 to 65533 and leaves 6 instead of 2.
        if (need - segment > 0 && need - segment < 4)
            segment -= 4;
        const size_t start = pad.size();
        pad.resize(start + segment, uint8_t('k'));
        pad[start] = 0xFF;
        pad[start + 1] = 0xFE;
        // The length field leaves out the two marker bytes: a segment of 24 bytes stores 22.
        PutBig16(pad, start + 2, uint16_t(segment - 2));
        need -= segment;
    }
    TBytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(at));
    out.insert(out.end(), pad.begin(), pad.end());
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
    return out;
}

TBytes WithDimensions(TBytes jpeg, uint16_t width, uint16_t height)
{
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        // The codes C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Marker, length and the one-byte sample precision take 5 bytes; height comes before
            // width.
            PutBig16(jpeg, at + 5, height);
            PutBig16(jpeg, at + 7, width);
            return jpeg;
        }
        at += 2 + GetBig16(jpeg, at + 2);
    }
    throw std::runtime_error("WithDimensions: no frame header");
}

TBytes WithScans(int scans)
{
    const TBytes jpeg = MakeJpeg({.width = 8, .height = 8, .color = TColorModel::Grey, .twoScans = true});
    // The last scan runs from its start-of-scan marker to the end-of-image
    // marker that closes the file.
    size_t lastScan = 0;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        // When the end marker is the last two bytes, the loop condition has already stopped the
        // walk. This exit is for a file with bytes behind it, which the check below refuses.
        if (marker == 0xD9)
            break;
        if (marker == 0xDA) {
            lastScan = at;
            at += 2 + GetBig16(jpeg, at + 2);
            // Entropy-coded data: up to the next marker that is neither a
            // stuffed zero nor a restart marker.
            while (at + 1 < jpeg.size() &&
                   !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
                ++at;
            continue;
        }
        at += 2 + GetBig16(jpeg, at + 2);
    }
    // The walk starts at 2, so 0 can stand for no scan found.
    if (lastScan == 0 || at + 2 != jpeg.size())
        throw std::runtime_error("WithScans: unexpected file layout");
    TBytes out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(at));
    // The base file already holds two scans, so scans = 5 adds three copies. Each copy starts at
    // the start-of-scan marker; tables defined ahead of it stay in force for the decoder.
    for (int i = 2; i < scans; ++i)
        out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(lastScan), jpeg.begin() + std::ptrdiff_t(at));
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
    return out;
}

std::unique_ptr<TMemoryStream> ToStream(const TBytes& bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    if (!bytes.empty())
        stream->Write(bytes.data(), int32_t(bytes.size()));
    // Writing leaves the position at the end; a reader should start at the first byte.
    stream->SetPosition(0);
    return stream;
}

TBytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const TBytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

TBmpImage ParseBmp(const TBytes& b)
{
    using namespace BmpFormat;
    // Covers the header reads below, which use raw pointers without checks of their own.
    if (b.size() < kFileHeaderSize + kInfoHeaderSize)
        throw std::runtime_error("BMP shorter than its headers");
    const uint8_t* file = b.data();
    const uint8_t* info = file + kFileHeaderSize;
    TBmpImage bmp;
    bmp.type[0] = file[FileHeader::kType];
    bmp.type[1] = file[FileHeader::kType + 1];
    bmp.fileSize = Get32(file + FileHeader::kFileSize);
    bmp.reserved1 = Get16(file + FileHeader::kReserved1);
    bmp.reserved2 = Get16(file + FileHeader::kReserved2);
    bmp.dataOffset = Get32(file + FileHeader::kDataOffset);
    bmp.infoSize = Get32(info + InfoHeader::kSize);
    bmp.width = int32_t(Get32(info + InfoHeader::kWidth));
    bmp.height = int32_t(Get32(info + InfoHeader::kHeight));
    bmp.planes = Get16(info + InfoHeader::kPlanes);
    bmp.bitCount = Get16(info + InfoHeader::kBitCount);
    bmp.compression = Get32(info + InfoHeader::kCompression);
    bmp.imageSize = Get32(info + InfoHeader::kImageSize);
    bmp.xPelsPerMeter = int32_t(Get32(info + InfoHeader::kXPelsPerMeter));
    bmp.yPelsPerMeter = int32_t(Get32(info + InfoHeader::kYPelsPerMeter));
    bmp.clrUsed = Get32(info + InfoHeader::kColorsUsed);
    bmp.clrImportant = Get32(info + InfoHeader::kColorsImportant);
    const uint32_t tableStart = kFileHeaderSize + kInfoHeaderSize;
    if (bmp.dataOffset < tableStart || bmp.dataOffset > b.size())
        throw std::runtime_error("BMP pixel offset out of range");
    // The table is taken to fill the gap up to the pixels, whatever clrUsed says: an offset of
    // 1078 gives (1078 - 54) / 4 = 256 entries.
    for (uint32_t at = tableStart; at + kQuadSize <= bmp.dataOffset; at += kQuadSize)
        bmp.colors.push_back(Get32(file + at));
    // A top-down file has a negative height and is refused here, so Bgr can count on rows stored
    // bottom first.
    if (bmp.width <= 0 || bmp.height <= 0 || (bmp.bitCount != 8 && bmp.bitCount != 24))
        throw std::runtime_error("BMP kind not handled here");
    bmp.rowStride = uint32_t(RowStride(uint32_t(bmp.width), bmp.bitCount));
    // Computed in 64 bits so that a huge stride times height cannot wrap and pass the test.
    if (uint64_t(bmp.dataOffset) + uint64_t(bmp.rowStride) * uint32_t(bmp.height) > b.size())
        throw std::runtime_error("BMP shorter than its rows");
    for (int32_t r = 0; r < bmp.height; ++r) {
        const auto from = b.begin() + std::ptrdiff_t(bmp.dataOffset + uint64_t(r) * bmp.rowStride);
        bmp.rows.emplace_back(from, from + bmp.rowStride);
    }
    return bmp;
}

uint32_t TBmpImage::Bgr(int x, int y) const
{
    // With height 10, y = 0 reads rows[9].
    const TBytes& row = rows.at(size_t(height - 1 - y));
    if (bitCount == 24) {
        const size_t at = size_t(x) * 3;
        return uint32_t(row.at(at)) | uint32_t(row.at(at + 1)) << 8 | uint32_t(row.at(at + 2)) << 16;
    }
    // Drops the reserved byte, so both branches return blue in the low byte and zero in the top
    // one.
    return colors.at(row.at(size_t(x))) & 0xFFFFFFu;
}

bool HaveDjpeg()
{
#ifdef KORINA_DJPEG
    return true;
#else
    return false;
#endif
}

TBytes Djpeg(const TBytes& jpeg, const std::string& options)
{
#ifdef KORINA_DJPEG
    // A folder of its own in the temporary folder, gone however this ends.
    const char* temp = std::getenv("TMPDIR");
    std::string folder = std::string(temp && *temp ? temp : "/tmp") + "/korina-djpeg-XXXXXX";
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("no temporary folder for djpeg");
    // Created once the folder exists; its destructor removes the folder on a normal return and
    // when a step below throws.
    struct TRemove {
        std::string path;
        ~TRemove() { std::filesystem::remove_all(path); }
    } remove{folder};
    const std::string in = folder + "/in.jpg";
    const std::string out = folder + "/out.bmp";
    WriteFile(in, jpeg);
    const std::string command =
        std::string(KORINA_DJPEG) + " " + options + " -bmp -outfile '" + out + "' '" + in + "'";
    // djpeg also exits with a nonzero status after mere warnings, so a damaged JPEG it could still
    // decode raises here too.
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("djpeg failed: " + command);
    return ReadFile(out);
#else
    (void)jpeg;
    (void)options;
    throw std::runtime_error("djpeg not found");
#endif
}

}  // namespace JpegFixtures
