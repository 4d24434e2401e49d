/*
 * Makes picture files in memory as byte vectors, so that tests know every pixel or can break a
 * file at a chosen place. Pattern and Encode go through Qt's image classes, while Gif, Png16 and
 * Tiff lay out the bytes themselves, Gif by way of PutImageData and Png16 by way of PngChunk.
 * WithPngChunks, Cut and Damaged return altered copies of a finished file, and WriteFile puts one
 * on disk. The functions keep no state between calls, so equal arguments describe the same picture
 * each time.
 */
#include "PictureFixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace picfix {

QImage Pattern(int width, int height, TAlpha alpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each channel steps by its own amounts and wraps at 256, so neighbours differ and
            // swapped channels or rows show up: pixel (1, 0) is 37, 45, 109.
            const int r = (x * 37 + y * 11) & 0xFF;
            const int g = (x * 5 + y * 53 + 40) & 0xFF;
            const int b = (x * 19 + y * 23 + 90) & 0xFF;
            // Corners opaque and transparent; between them steps of opacity.
            const int steps = (x * 7 + y * 3) * 255 / std::max(1, (width - 1) * 7 + (height - 1) * 3);
            // For 11 x 6 the divisor above is 10 * 7 + 5 * 3 = 85, so Steps gives 0 at (0, 0), 7 *
            // 255 / 85 = 21 at (1, 0) and 255 at (10, 5). The max with 1 keeps a 1 x 1 picture
            // from dividing by zero.
            const int a = alpha == TAlpha::Steps    ? steps
                          : alpha == TAlpha::Binary ? ((x + y) % 3 == 0 ? 0 : 255)
                                                    : 255;
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
    // RGB32 has no alpha channel, so the picture is opaque by its format and not just by its
    // values.
    return alpha != TAlpha::None ? image : image.convertToFormat(QImage::Format_RGB32);
}

TBytes Encode(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (std::string(format) == "webp")
        writer.setQuality(100);  // lossless
    if (!writer.write(image))
        throw std::runtime_error("Qt cannot write " + std::string(format) + ": " +
                                 writer.errorString().toStdString());
    return TBytes(data.begin(), data.end());
}

namespace {

// Low byte first, as GIF stores its numbers: 300 becomes 0x2C, 0x01. The value must lie in 0 to
// 65535.
void Put16(TBytes& out, int v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

// The image data of one frame: minimum code size 4, codes of 5 bits. After
// a clear code the table grows by one entry per code from the second on and
// would need 6 bits at its 32nd entry; a clear every 12 codes stays far
// below that, so every code is a literal index of 5 bits.
void PutImageData(TBytes& out, const std::vector<uint8_t>& indices)
{
    constexpr int kMinCodeSize = 4;
    constexpr uint32_t kClear = 1u << kMinCodeSize;
    constexpr uint32_t kEnd = kClear + 1;
    constexpr int kWidth = kMinCodeSize + 1;
    TBytes packed;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](uint32_t code) {
        // Codes fill each byte from its lowest bit. A clear code (16) and then index 3 give 16 | 3
        // << 5 = 0x70 with 10 bits waiting: 0x70 goes out and 2 bits stay. At most 7 + 5 bits ever
        // wait, so 32 are plenty.
        bits |= code << count;
        count += kWidth;
        while (count >= 8) {
            packed.push_back(uint8_t(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        // True at i = 0 too, so the data open with a clear code.
        if (i % 12 == 0)
            put(kClear);
        // The mask keeps an index below 16, where the clear and end codes begin.
        put(indices[i] & 0x0F);
    }
    put(kEnd);
    if (count > 0)
        packed.push_back(uint8_t(bits & 0xFF));

    out.push_back(uint8_t(kMinCodeSize));
    // GIF data travel in blocks with a one-byte length, so 300 bytes become blocks of 255 and 45.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + ptrdiff_t(at), packed.begin() + ptrdiff_t(at + n));
    }
    out.push_back(0);  // block terminator
}

}  // namespace

// Each frame must bring width * height indices; the count is not checked here.
TBytes Gif(int width, int height, const std::vector<uint32_t>& palette, const std::vector<TGifFrame>& frames,
           int transparent)
{
    TBytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    out.push_back(0xF3);  // global colour table of 16 entries, 8 bits a channel
    out.push_back(0);     // background index
    out.push_back(0);     // no aspect ratio
    for (int i = 0; i < 16; ++i) {
        // The header promises 16 entries whatever the palette holds: missing ones are written as
        // black, and those past the 16th are dropped.
        const uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : 0;
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
    for (const TGifFrame& frame : frames) {
        // Graphic control: no disposal, a short delay, the transparent index.
        out.insert(out.end(), {0x21, 0xF9, 4, uint8_t(transparent >= 0 ? 0x01 : 0x00), 10, 0,
                               uint8_t(transparent >= 0 ? transparent : 0), 0});
        out.push_back(0x2C);  // image descriptor: the whole picture
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, width);
        Put16(out, height);
        out.push_back(0);  // no local table, not interlaced
        PutImageData(out, frame.indices);
    }
    out.push_back(0x3B);  // trailer
    return out;
}

std::vector<uint32_t> GifPalette()
{
    std::vector<uint32_t> palette;
    // Red rises, green falls and blue jumps by 5 modulo 16, so no two entries are equal: entry 1
    // is 0x18E055.
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back((i * 16 + 8) << 16 | ((15 - i) * 16) << 8 | ((i * 5) % 16) * 17);
    return palette;
}

TGifFrame GifPatternFrame(int width, int height, int shift)
{
    TGifFrame frame;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.indices.push_back(uint8_t((x + 3 * y + shift) % 16));
    return frame;
}

TBytes PngChunk(const char* type, const TBytes& data)
{
    TBytes chunk;
    // The length is big-endian and counts the data alone, not the type or the checksum.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(uint8_t(data.size() >> shift));
    // Exactly four characters are taken, so the type must have at least that many.
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum (CRC-32) covers the type and the data.
    uint32_t crc = 0xFFFFFFFF;
    // Starts at 4 to leave the length out of the checksum.
    for (size_t i = 4; i < chunk.size(); ++i) {
        crc ^= chunk[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, which applies the
        // polynomial without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(uint8_t(crc >> shift));
    return chunk;
}

// The PNG must have at least 33 bytes, with IHDR first, as the split is at a fixed place. The
// chunks go in as given, without a look at their type or checksum.
TBytes WithPngChunks(const TBytes& png, const std::vector<TBytes>& chunks)
{
    // The signature (8 bytes) and IHDR (12 + 13).
    constexpr size_t kAfterHeader = 33;
    TBytes out(png.begin(), png.begin() + kAfterHeader);
    for (const TBytes& chunk : chunks)
        out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + kAfterHeader, png.end());
    return out;
}

TBytes BigEndian16(const std::vector<uint16_t>& values)
{
    TBytes bytes;
    for (const uint16_t v : values) {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    return bytes;
}

TBytes Png16(int width, int height, int colourType, const std::vector<uint16_t>& samples,
             const std::vector<TBytes>& chunks)
{
    const int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    // Checked before the rows are built, because the loop below indexes the samples without a
    // further test.
    if (samples.size() != size_t(width) * size_t(height) * size_t(channels))
        throw std::runtime_error("Png16: the samples do not fill the picture");
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        rows.append('\0');  // no filter
        for (size_t i = 0; i < size_t(width) * size_t(channels); ++i) {
            const uint16_t v = samples[size_t(y) * size_t(width) * size_t(channels) + i];
            rows.append(char(v >> 8));
            rows.append(char(v));
        }
    }
    // qCompress puts a four-byte length before the zlib stream; IDAT holds the stream alone.
    const QByteArray zlib = qCompress(rows).mid(4);  // without Qt's length in front
    TBytes header;
    for (const int side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(uint8_t(uint32_t(side) >> shift));
    // Bit depth 16, the colour type, then compression, filter method and interlacing, all 0.
    header.insert(header.end(), {16, uint8_t(colourType), 0, 0, 0});
    TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The order matters: IHDR must come first and IEND last, and a chunk such as tRNS counts only
    // ahead of the image data.
    std::vector<TBytes> all = {PngChunk("IHDR", header)};
    all.insert(all.end(), chunks.begin(), chunks.end());
    all.push_back(PngChunk("IDAT", TBytes(zlib.begin(), zlib.end())));
    all.push_back(PngChunk("IEND", {}));
    for (const TBytes& chunk : all)
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

TBytes Tiff(int width, int height, const TTiffForm& form)
{
    TBytes out;
    // Writes the low `size` bytes of the value in the file's byte order: put(42, 2) gives 2A 00 in
    // a little-endian file and 00 2A in a big-endian one.
    auto put = [&out, &form](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            out.push_back(uint8_t(value >> 8 * (form.bigEndian ? size - 1 - i : i)));
    };
    const int samples = form.samplesPerPixel;
    const bool palette = form.photometric == 3;
    // Rows end on whole bytes: 5 pixels of 12 bits are 60 bits, so 8 bytes.
    const size_t rowBytes = (size_t(width) * samples * form.bitsPerSample + 7) / 8;
    const size_t dataBytes = rowBytes * size_t(height);
    struct Entry {
        int tag;
        int type;  // 3 SHORT, 4 LONG
        std::vector<uint32_t> values;
    };
    // TIFF wants the tags in ascending order, which the optional entries added below (320, 338,
    // 339) keep. The strip's offset must stay at index 5, where it is filled in later.
    std::vector<Entry> entries = {
        {256, 4, {uint32_t(width)}},
        {257, 4, {uint32_t(height)}},
        {258, 3, std::vector<uint32_t>(size_t(samples), uint32_t(form.bitsPerSample))},
        {259, 3, {1}},
        {262, 3, {uint32_t(form.photometric)}},
        {273, 4, {0}},  // the strip's offset, set below
        {277, 3, {uint32_t(samples)}},
        {278, 4, {uint32_t(height)}},
        {279, 4, {uint32_t(dataBytes)}},
        {284, 3, {1}},
    };
    if (palette) {
        // A palette has 2^bits entries for each of red, green and blue, stored as three runs of
        // 16-bit values.
        std::vector<uint32_t> map(3 * (size_t(1) << form.bitsPerSample));
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = uint32_t(i * 4099) & 0xFFFF;
        entries.push_back({320, 3, map});
    }
    if (form.photometric == 2 && samples == 4)
        entries.push_back({338, 3, {2}});  // an opacity, not premultiplied
    if (form.sampleFormat != 1)
        entries.push_back({339, 3, std::vector<uint32_t>(size_t(samples), uint32_t(form.sampleFormat))});

    // The header, the directory, the values that do not fit in their
    // entries, then the strip.
    const size_t directoryEnd = 8 + 2 + 12 * entries.size() + 4;
    size_t extra = directoryEnd;
    std::vector<size_t> extraAt;
    for (const Entry& e : entries) {
        const size_t bytes = e.values.size() * (e.type == 3 ? 2 : 4);
        // Values of up to 4 bytes sit in the entry itself, marked by 0, which is no possible
        // offset here. Three SHORTs take 6 bytes and go behind the directory; in a plain RGB file
        // they are at 134 and the strip follows at 140.
        extraAt.push_back(bytes > 4 ? extra : 0);
        if (bytes > 4)
            extra += bytes;
    }
    // Known only now that all outside values are counted. It replaces one LONG by another, so no
    // size worked out above changes.
    entries[5].values[0] = uint32_t(extra);
    out.push_back(form.bigEndian ? 'M' : 'I');
    out.push_back(form.bigEndian ? 'M' : 'I');
    put(42, 2);
    put(8, 4);
    put(uint32_t(entries.size()), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int size = e.type == 3 ? 2 : 4;
        put(uint32_t(e.tag), 2);
        put(uint32_t(e.type), 2);
        put(uint32_t(e.values.size()), 4);
        if (extraAt[i]) {
            put(uint32_t(extraAt[i]), 4);
        } else {
            for (const uint32_t v : e.values)
                put(v, size);
            // Short values stand at the front of the four-byte field in either byte order, so the
            // padding comes after them.
            for (size_t pad = e.values.size() * size_t(size); pad < 4; ++pad)
                out.push_back(0);
        }
    }
    put(0, 4);  // no second directory
    // Must run through the entries in the order in which their offsets were given out, or the
    // offsets would point at other values.
    for (size_t i = 0; i < entries.size(); ++i)
        if (extraAt[i])
            for (const uint32_t v : entries[i].values)
                put(v, entries[i].type == 3 ? 2 : 4);
    // The row number adds 11 to each row's start: with 5 bytes a row, byte 6 is 6 * 37 + 11 = 233.
    // With empty rows dataBytes is 0, so the division is never reached.
    for (size_t i = 0; i < dataBytes; ++i)
        out.push_back(uint8_t(i * 37 + i / rowBytes * 11));
    return out;
}

// A `keep` beyond the end gives the whole file.
TBytes Cut(const TBytes& bytes, size_t keep)
{
    return TBytes(bytes.begin(), bytes.begin() + ptrdiff_t(std::min(keep, bytes.size())));
}

TBytes Damaged(const TBytes& bytes, double from, double to)
{
    TBytes out = bytes;
    // Covers `from` up to but not including `to`: 0.9 to 1.0 of 100 bytes changes bytes 90 to 99.
    // The fractions must lie within 0 and 1. XOR with a nonzero value changes every byte it meets
    // and keeps the file's size.
    for (size_t i = size_t(double(out.size()) * from); i < size_t(double(out.size()) * to); ++i)
        out[i] = uint8_t(out[i] ^ 0x5A);
    return out;
}

void WriteFile(const std::string& path, const TBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A stream that could not be opened is already in a failed state, so this one test also
    // catches a bad path.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace picfix
