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
            const int r = (x * 37 + y * 11) & 0xFF;
            const int g = (x * 5 + y * 53 + 40) & 0xFF;
            const int b = (x * 19 + y * 23 + 90) & 0xFF;
            // Corners opaque and transparent; between them steps of opacity.
            const int steps = (x * 7 + y * 3) * 255 / std::max(1, (width - 1) * 7 + (height - 1) * 3);
            const int a = alpha == TAlpha::Steps    ? steps
                          : alpha == TAlpha::Binary ? ((x + y) % 3 == 0 ? 0 : 255)
                                                    : 255;
            image.setPixel(x, y, qRgba(r, g, b, a));
        }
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
        bits |= code << count;
        count += kWidth;
        while (count >= 8) {
            packed.push_back(uint8_t(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 12 == 0)
            put(kClear);
        put(indices[i] & 0x0F);
    }
    put(kEnd);
    if (count > 0)
        packed.push_back(uint8_t(bits & 0xFF));

    out.push_back(uint8_t(kMinCodeSize));
    for (size_t at = 0; at < packed.size(); at += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), packed.begin() + ptrdiff_t(at), packed.begin() + ptrdiff_t(at + n));
    }
    out.push_back(0);  // block terminator
}

}  // namespace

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

TBytes Cut(const TBytes& bytes, size_t keep)
{
    return TBytes(bytes.begin(), bytes.begin() + ptrdiff_t(std::min(keep, bytes.size())));
}

TBytes Damaged(const TBytes& bytes, double from, double to)
{
    TBytes out = bytes;
    for (size_t i = size_t(double(out.size()) * from); i < size_t(double(out.size()) * to); ++i)
        out[i] = uint8_t(out[i] ^ 0x5A);
    return out;
}

void WriteFile(const std::string& path, const TBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

}  // namespace picfix
