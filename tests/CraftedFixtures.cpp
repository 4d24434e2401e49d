/*
 * Builds image files in memory whose declared size can be large while their coded data stays
 * small, since the pixels are blank. PngChunk wraps data in a length and CRC, Segment in a JPEG
 * marker and length, and the TIFF builders lay out one directory at computed offsets. The larger
 * pixel data comes from DeflatedZeros or TBitWriter. The TIFF strip is coded before the header,
 * because the directory in front of it states its length.
 */
#include "CraftedFixtures.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace crafted {

namespace {

void Put32Be(TBytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

void Put16Be(TBytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length counts the data alone, while the CRC covers type and data; start marks where the
// checked bytes begin. type must have at least four characters.
void PngChunk(TBytes& out, const char* type, const TBytes& data)
{
    Put32Be(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32Be(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Every byte of a black 1-bit PNG's rows is 0: the filter byte and the pixels.
TBytes DeflatedZeros(uint64_t count)
{
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    static const std::vector<uint8_t> zeros(1 << 20, 0);
    TBytes out;
    std::vector<uint8_t> piece(1 << 16);
    uint64_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        // Refills once deflate has used up its input; if the output piece fills first, the
        // remaining input carries over to the next turn. The refill that brings left to 0 switches
        // to Z_FINISH, and later turns drain the output. 50,020,000 zeros take 48 refills, the
        // last of 736,928 bytes. A count of 0 gives a complete, empty stream.
        if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
            const uInt n = uInt(left < zeros.size() ? left : zeros.size());
            z.next_in = const_cast<Bytef*>(zeros.data());
            z.avail_in = n;
            left -= n;
            if (left == 0)
                flush = Z_FINISH;
        }
        z.next_out = piece.data();
        z.avail_out = uInt(piece.size());
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR)
            throw std::runtime_error("deflate");
        out.insert(out.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
        if (result == Z_STREAM_END)
            break;
    } while (true);
    deflateEnd(&z);
    return out;
}

void Put16Le(TBytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32Le(TBytes& out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

// Bits most significant first, the last byte filled with ones; for JPEG's
// entropy-coded data with a 0 byte after every 0xFF.
class TBitWriter {
public:
    TBitWriter(TBytes& out, bool stuffed) : out_(out), stuffed_(stuffed) {}
    void Put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = uint8_t(byte_ << 1 | ((bits >> i) & 1));
            if (++filled_ == 8)
                Flush();
        }
    }
    // `count` zero bits, whole bytes at once.
    void Zeros(uint64_t count)
    {
        // Closes the open byte first, since whole bytes can be appended only at a byte boundary.
        // With 3 bits already in byte_, 20 zeros become 5 bits, 1 whole byte and 7 bits left open.
        // Zero bytes need no stuffing, so the insert can bypass Flush.
        for (; count > 0 && filled_ != 0; --count)
            Put(0, 1);
        out_.insert(out_.end(), size_t(count / 8), uint8_t(0));
        for (count %= 8; count > 0; --count)
            Put(0, 1);
    }
    // Must follow the last Put: up to 7 bits wait in byte_, and no destructor writes them. At a
    // byte boundary it adds nothing.
    void End()
    {
        while (filled_ != 0)
            Put(1, 1);
    }

private:
    void Flush()
    {
        out_.push_back(byte_);
        // In JPEG coded data 0xFF introduces a marker; the 0 after it tells a decoder that it is
        // data.
        if (byte_ == 0xFF && stuffed_)
            out_.push_back(0);
        byte_ = 0;
        filled_ = 0;
    }
    TBytes& out_;
    const bool stuffed_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

void Segment(TBytes& out, uint8_t marker, const TBytes& body)
{
    out.push_back(0xFF);
    out.push_back(marker);
    // The length field counts its own two bytes but not the marker.
    Put16Be(out, uint32_t(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

TBytes BlankPng(uint32_t width, uint32_t height)
{
    TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    Put32Be(header, width);
    Put32Be(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0});  // 1 bit, greyscale, deflate, no filter, no interlace
    PngChunk(png, "IHDR", header);
    // One filter byte, then the pixels rounded up to whole bytes: width 20000 gives 2501, width 9
    // gives 3.
    const uint64_t rowBytes = 1 + (uint64_t(width) + 7) / 8;
    PngChunk(png, "IDAT", DeflatedZeros(rowBytes * height));
    PngChunk(png, "IEND", {});
    return png;
}

TBytes BlankPng16(uint32_t width, uint32_t height)
{
    TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    Put32Be(header, width);
    Put32Be(header, height);
    header.insert(header.end(), {16, 6, 0, 0, 0});  // 16 bits, RGBA, deflate, no filter, no interlace
    PngChunk(png, "IHDR", header);
    PngChunk(png, "IDAT", DeflatedZeros((1 + uint64_t(width) * 8) * height));
    PngChunk(png, "IEND", {});
    return png;
}

TBytes BlankTiff16(uint32_t width, uint32_t height)
{
    const TBytes strip = DeflatedZeros(uint64_t(width) * 8 * height);
    TBytes tiff = {'I', 'I', 42, 0};
    const uint32_t entries = 10;
    const uint32_t ifd = 8;
    // With 10 entries this is 8 + 2 + 120 + 4 = 134, and dataAt is 142. entries must equal the
    // number of entry calls below, or both offsets miss their data.
    const uint32_t bitsAt = ifd + 2 + 12 * entries + 4;  // the four bits per sample
    const uint32_t dataAt = bitsAt + 8;
    Put32Le(tiff, ifd);
    Put16Le(tiff, entries);
    const auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Put16Le(tiff, tag);
        Put16Le(tiff, type);
        Put32Le(tiff, count);
        // A single short sits in the first two of the entry's four value bytes. The four shorts of
        // tag 258 need 8 bytes, so that entry holds their offset instead.
        if (type == 3 && count == 1) {
            Put16Le(tiff, value);
            Put16Le(tiff, 0);
        } else {
            Put32Le(tiff, value);
        }
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, 4, bitsAt);
    entry(259, 3, 1, 8);  // deflate
    entry(262, 3, 1, 2);  // RGB
    entry(273, 4, 1, dataAt);
    entry(277, 3, 1, 4);  // samples per pixel
    entry(278, 4, 1, height);
    entry(279, 4, 1, uint32_t(strip.size()));
    entry(338, 3, 1, 2);  // the fourth sample is opacity, not premultiplied
    Put32Le(tiff, 0);     // no further directory
    for (int i = 0; i < 4; ++i)
        Put16Le(tiff, 16);
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    return tiff;
}

TBytes BlankTiff(uint32_t width, uint32_t height)
{
    // Group 4 codes each row against the row above (white above the
    // first): a white row under a white row is one vertical-mode code, "1".
    TBytes strip;
    {
        TBitWriter bits(strip, false);
        // The coded rows don't depend on width. A height of 8 gives the strip FF 00 10 01: eight
        // row codes, then the two 12-bit codes. The writer is unstuffed, as that rule belongs to
        // JPEG.
        for (uint32_t y = 0; y < height; ++y)
            bits.Put(1, 1);
        bits.Put(0x001, 12);  // the end of the facsimile block: EOL twice
        bits.Put(0x001, 12);
        bits.End();
    }

    TBytes tiff = {'I', 'I', 42, 0};
    const uint32_t entries = 9;
    const uint32_t ifd = 8;
    const uint32_t dataAt = ifd + 2 + 12 * entries + 4;
    Put32Le(tiff, ifd);
    Put16Le(tiff, entries);
    const auto entry = [&tiff](uint16_t tag, uint16_t type, uint32_t value) {
        Put16Le(tiff, tag);
        Put16Le(tiff, type);
        Put32Le(tiff, 1);
        if (type == 3) {
            Put16Le(tiff, value);
            Put16Le(tiff, 0);
        } else {
            Put32Le(tiff, value);
        }
    };
    entry(256, 4, width);
    entry(257, 4, height);
    entry(258, 3, 1);  // bits per sample
    entry(259, 3, 4);  // CCITT group 4
    entry(262, 3, 0);  // 0 is white
    entry(273, 4, dataAt);
    entry(277, 3, 1);  // samples per pixel
    entry(278, 4, height);
    entry(279, 4, uint32_t(strip.size()));
    Put32Le(tiff, 0);  // no further directory
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    return tiff;
}

// The two code bytes are 4 | 0 << 3 | 5 << 6 = 0x144, stored low byte first.
TBytes GifScreen(uint16_t width, uint16_t height)
{
    TBytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    Put16Le(gif, width);
    Put16Le(gif, height);
    gif.insert(gif.end(), {0x80, 0, 0});  // a table of two colours
    gif.insert(gif.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF});
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});  // the 1 x 1 frame at 0, 0
    // Codes of 3 bits, least significant first: clear (4), pixel 0, end (5).
    gif.insert(gif.end(), {2, 2, 0x44, 0x01, 0, 0x3B});
    return gif;
}

TBytes ProgressiveJpeg(uint16_t width, uint16_t height, int scans)
{
    if (scans < 2)
        throw std::runtime_error("ProgressiveJpeg: at least two scans");
    TBytes jpeg = {0xFF, 0xD8};
    TBytes table = {0};
    table.insert(table.end(), 64, 1);
    Segment(jpeg, 0xDB, table);
    TBytes frame = {8};
    Put16Be(frame, height);
    Put16Be(frame, width);
    frame.insert(frame.end(), {1, 1, 0x11, 0});
    Segment(jpeg, 0xC2, frame);
    // DC: one code, "0", for a difference of nothing.
    TBytes dc = {0x00, 1};
    dc.insert(dc.end(), 15, 0);
    dc.push_back(0);
    Segment(jpeg, 0xC4, dc);
    // AC: the runs of empty blocks EOB0 ... EOB14, four bits each.
    TBytes ac = {0x10, 0, 0, 0, 15};
    ac.insert(ac.end(), 12, 0);
    for (int n = 0; n <= 14; ++n)
        ac.push_back(uint8_t(n << 4));
    Segment(jpeg, 0xC4, ac);

    // Partial 8 x 8 blocks count as whole ones: 22600 x 22600 has 2825 x 2825 = 7,980,625 blocks,
    // and the DC scan spends one bit on each.
    const uint64_t blocks = uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
    Segment(jpeg, 0xDA, {1, 1, 0x00, 0, 0, 0});
    {
        TBitWriter bits(jpeg, true);
        bits.Zeros(blocks);
        bits.End();
    }
    TBytes acScan;
    {
        TBitWriter bits(acScan, true);
        for (uint64_t left = blocks; left > 0;) {
            // EOBn covers 2^n blocks plus an n-bit extra, so EOB14 reaches at most 16384 + 16383 =
            // 32767. n is the position of the highest set bit: a run of 5 gives n = 2 and extra 1.
            // 7,980,625 blocks take 244 runs, the last of 18,244.
            const uint32_t run = uint32_t(left < 32767 ? left : 32767);
            int n = 0;
            while ((run >> (n + 1)) != 0)
                ++n;
            bits.Put(uint32_t(n), 4);
            bits.Put(run - (uint32_t(1) << n), n);
            left -= run;
        }
        bits.End();
    }
    // The DC scan is the first, so the AC scan is added scans - 1 times; its bytes are identical,
    // so it is coded once.
    for (int s = 1; s < scans; ++s) {
        Segment(jpeg, 0xDA, {1, 1, 0x00, 1, 63, 0});
        jpeg.insert(jpeg.end(), acScan.begin(), acScan.end());
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

}  // namespace crafted
