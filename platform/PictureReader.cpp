#include "platform/PictureReader.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <link.h>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"
#include "engine/PngDecode.h"
#include "engine/Streams.h"

namespace {

// Qt's limit is one figure for the process: reads share it, and a read that
// needs it raised holds it alone until the limit is back.
std::shared_mutex g_limitLock;

// The stream from its position on, as the device that Qt's readers read.
// Unbuffered, so that the stream's position is always the device's.
class TStreamDevice : public QIODevice {
public:
    explicit TStreamDevice(TStream& stream) : stream_(stream), start_(stream.Position())
    {
        size_ = std::max<int64_t>(stream.Size() - start_, 0);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > size_ || !QIODevice::seek(pos))
            return false;
        stream_.Seek(start_ + pos, TSeekOrigin::soBeginning);
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Qt's readers call in from C libraries: nothing may be thrown
        // through them, a failed read is an error that they report.
        try {
            qint64 done = 0;
            while (done < maxSize) {
                const int32_t chunk =
                    int32_t(std::min<qint64>(maxSize - done, std::numeric_limits<int32_t>::max()));
                const int32_t got = stream_.Read(data + done, chunk);
                if (got <= 0)
                    break;
                done += got;
            }
            return done;
        } catch (...) {
            return -1;
        }
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TStream& stream_;
    int64_t start_ = 0;
    int64_t size_ = 0;
};

// Walks a GIF's blocks up to the end of its first frame. Qt's reader shows
// a frame cut off by the end of the file as far as it goes, and sizes the
// picture by the logical screen, which its own size does not tell: a file
// whose first frame is not complete is refused here, and the size returned
// covers both the screen and the frame. Leaves the device at its start.
QSize CheckGif(QIODevice& device)
{
    // Through a buffer: a file of many small blocks costs one read of the
    // stream for each buffer's worth, not one for each field.
    QByteArray buffer;
    qint64 used = 0;
    // Copies n bytes into `out`, or passes over them when it is null.
    auto next = [&device, &buffer, &used](qint64 n, char* out) {
        while (n > 0) {
            if (used == buffer.size()) {
                buffer = device.read(64 * 1024);
                used = 0;
                if (buffer.isEmpty())
                    throw EInvalidGraphic::InvalidBitmap();
            }
            const qint64 part = std::min<qint64>(n, buffer.size() - used);
            if (out)
                out = std::copy_n(buffer.constData() + used, part, out);
            used += part;
            n -= part;
        }
    };
    auto skip = [&next](qint64 n) { next(n, nullptr); };
    auto byte = [&next] {
        char b;
        next(1, &b);
        return uint8_t(b);
    };
    auto word = [&next] {
        char b[2];
        next(2, b);
        return int(uint8_t(b[0])) | int(uint8_t(b[1])) << 8;
    };
    auto skipTable = [&skip](uint8_t flags) {
        if (flags & 0x80)
            skip(3 * (qint64(2) << (flags & 7)));
    };
    auto skipSubBlocks = [&byte, &skip] {
        for (uint8_t n = byte(); n != 0; n = byte())
            skip(n);
    };

    char signature[6];
    next(6, signature);
    if (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)
        throw EInvalidGraphic::InvalidBitmap();
    const int screenWidth = word();
    const int screenHeight = word();
    const uint8_t flags = byte();
    skip(2);
    skipTable(flags);
    for (;;) {
        const uint8_t kind = byte();
        if (kind == 0x21) {  // an extension
            byte();
            skipSubBlocks();
        } else if (kind == 0x2C) {  // the first frame
            const int left = word();
            const int top = word();
            const int width = word();
            const int height = word();
            skipTable(byte());
            byte();  // the LZW code size
            skipSubBlocks();
            device.seek(0);
            return QSize(std::max(screenWidth, left + width), std::max(screenHeight, top + height));
        } else {  // the trailer before any frame, or no block at all
            throw EInvalidGraphic::InvalidBitmap();
        }
    }
}

// The first image of a TIFF, as far as its variant goes.
struct TTiffVariant {
    uint32_t photometric = 0;
    uint32_t bitsPerSample = 1;
    uint32_t samplesPerPixel = 1;
    uint32_t sampleFormat = 1;  // 1 unsigned, 2 signed, 3 floating point
};

// Reads the entries of a TIFF's first directory that name its variant.
// None when the header or the directory cannot be read.
std::optional<TTiffVariant> ReadTiffVariant(QIODevice& device)
{
    device.seek(0);
    const QByteArray header = device.read(16);
    if (header.size() < 8)
        return std::nullopt;
    const bool little = header.startsWith("II");
    if (!little && !header.startsWith("MM"))
        return std::nullopt;
    auto number = [little](const QByteArray& bytes, int at, int size) {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value |= uint64_t(uint8_t(bytes[at + i])) << 8 * (little ? i : size - 1 - i);
        return value;
    };
    const uint64_t magic = number(header, 2, 2);
    const bool big = magic == 43;  // BigTIFF: 8-byte counts and offsets
    if (magic != 42 && !(big && header.size() == 16 && number(header, 4, 2) == 8))
        return std::nullopt;
    const int word = big ? 8 : 4;
    const uint64_t directory = number(header, big ? 8 : 4, word);
    if (directory > uint64_t(device.size()) || !device.seek(qint64(directory)))
        return std::nullopt;
    const QByteArray countBytes = device.read(big ? 8 : 2);
    if (countBytes.size() != (big ? 8 : 2))
        return std::nullopt;
    const uint64_t count = number(countBytes, 0, big ? 8 : 2);
    const int entrySize = 4 + 2 * word;
    if (count > 4096 || qint64(count) * entrySize > device.size() - device.pos())
        return std::nullopt;
    const QByteArray entries = device.read(qint64(count) * entrySize);
    if (entries.size() != qint64(count) * entrySize)
        return std::nullopt;
    std::optional<TTiffVariant> variant;
    variant.emplace();
    bool photometric = false;
    for (int e = 0; e < int(count); ++e) {
        const int at = e * entrySize;
        const uint64_t tag = number(entries, at, 2);
        const uint64_t type = number(entries, at + 2, 2);
        const int size = type == 3 ? 2 : type == 4 ? 4 : 0;  // SHORT or LONG
        const uint64_t values = number(entries, at + 4, word);
        if (size == 0 || values == 0)
            continue;
        // The first value: in the entry when all of them fit there, else
        // where its offset points.
        uint64_t value = 0;
        if (values <= uint64_t(word / size)) {
            value = number(entries, at + 4 + word, size);
        } else {
            const uint64_t offset = number(entries, at + 4 + word, word);
            if (offset > uint64_t(device.size()) || !device.seek(qint64(offset)))
                return std::nullopt;
            const QByteArray bytes = device.read(size);
            if (bytes.size() != size)
                return std::nullopt;
            value = number(bytes, 0, size);
        }
        if (value > std::numeric_limits<uint32_t>::max())
            return std::nullopt;
        switch (tag) {
            case 258:
                variant->bitsPerSample = uint32_t(value);
                break;
            case 262:
                variant->photometric = uint32_t(value), photometric = true;
                break;
            case 277:
                variant->samplesPerPixel = uint32_t(value);
                break;
            case 339:
                variant->sampleFormat = uint32_t(value);
                break;
            default:
                break;
        }
    }
    if (!photometric)
        return std::nullopt;
    return variant;
}

// The variant's name when Qt's TIFF reader (over libtiff) decodes no file
// of that variant; none when it decodes some, so that a file of it that
// failed is damaged. Measured with Qt 6.4 and libtiff 4.5: grey in 1, 2, 4,
// 8 and 16 bits a sample (8 and 16 with an opacity), RGB(A) in 8 and 16,
// palettes in 1, 2, 4 and 8, CMYK in 8; floating point RGB(A) in 16 and 32,
// and single floating point samples of 1 and 8 bits, which Qt reads as
// integers. Colour models not named here are not judged.
std::optional<std::string> UnsupportedTiffVariant(const TTiffVariant& v)
{
    const bool floating = v.sampleFormat == 3;
    const uint32_t bits = v.bitsPerSample;
    const bool grey = v.photometric == 0 || v.photometric == 1;
    auto among = [bits](std::initializer_list<uint32_t> list) {
        return std::find(list.begin(), list.end(), bits) != list.end();
    };
    const char* model = nullptr;
    bool decodes = false;
    if (grey && v.samplesPerPixel == 1) {
        model = "グレー";
        decodes = floating ? among({1, 8}) : among({1, 2, 4, 8, 16});
    } else if (grey && v.samplesPerPixel == 2) {
        model = "グレーと不透明度";
        decodes = !floating && among({8, 16});
    } else if (v.photometric == 2 && (v.samplesPerPixel == 3 || v.samplesPerPixel == 4)) {
        model = "RGB";
        decodes = floating ? among({16, 32}) : among({8, 16});
    } else if (v.photometric == 3 && v.samplesPerPixel == 1) {
        model = "パレット";
        decodes = !floating && among({1, 2, 4, 8});
    } else if (v.photometric == 5 && v.samplesPerPixel == 4) {
        model = "CMYK";
        decodes = !floating && bits == 8;
    } else {
        return std::nullopt;
    }
    if (decodes)
        return std::nullopt;
    // The model is named where the depth alone would not say why.
    const bool depthAnywhere = floating ? among({1, 8, 16, 32}) : among({1, 2, 4, 8, 16});
    std::string name = depthAnywhere ? std::string(model) + ", " : std::string();
    if (floating)
        name += "浮動小数点, ";
    return name + std::to_string(bits) + " ビット/サンプル";
}

// libtiff writes its errors and warnings to standard error itself unless
// told otherwise, and Qt's TIFF plugin does not tell it: they are made Qt
// messages, which the program's message handler (the command line's) or
// Qt's default one (the window's, to standard error as before) takes.
void TiffMessage(const char* kind, const char* format, va_list arguments)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    qWarning("libtiff %s: %s.", kind, text);  // ended as libtiff ends it
}
void TiffError(const char*, const char* format, va_list arguments)
{
    TiffMessage("error", format, arguments);
}
void TiffWarning(const char*, const char* format, va_list arguments)
{
    TiffMessage("warning", format, arguments);
}

int FindLibtiff(dl_phdr_info* info, size_t, void* found)
{
    const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    if (!name || std::strncmp(name + 1, "libtiff.so", 10) != 0)
        return 0;
    *static_cast<void**>(found) = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
    return *static_cast<void**>(found) ? 1 : 0;
}

// Once, before the first TIFF is read: loads Qt's TIFF plugin, and with it
// the libtiff it uses, and gives libtiff the handlers above. libtiff's
// handlers are one pair for the process, so they are set while no TIFF is
// being read. Without the plugin there is no libtiff and nothing to do.
void RouteTiffMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QBuffer nothing;
        nothing.open(QIODevice::ReadOnly);
        QImageReader(&nothing, "tiff").canRead();
        void* libtiff = nullptr;
        dl_iterate_phdr(FindLibtiff, &libtiff);
        if (!libtiff)
            return;
        using THandler = void (*)(const char*, const char*, va_list);
        using TSetHandler = THandler (*)(THandler);
        const auto setError = reinterpret_cast<TSetHandler>(dlsym(libtiff, "TIFFSetErrorHandler"));
        const auto setWarning = reinterpret_cast<TSetHandler>(dlsym(libtiff, "TIFFSetWarningHandler"));
        if (setError && setWarning) {
            setError(TiffError);
            setWarning(TiffWarning);
        }
        // The handle stays open: libtiff stays loaded with the plugin anyway.
    });
}

// The bytes that reading a picture of the declared size takes at its
// height: the reader's image in its own pixel format (at 8 bytes a pixel
// when it does not say), and our 32-bit copy when that format is another.
uint64_t BytesToRead(const QImageReader& reader, const QSize& size)
{
    // Sides of up to 2^31 - 1 pixels at up to 8 bytes a pixel pass 64 bits:
    // counted in 128, and anything beyond 64 is more than any memory.
    using Wide = unsigned __int128;
    const Wide pixels = Wide(uint64_t(size.width())) * uint64_t(size.height());
    const QImage::Format format = reader.imageFormat();
    const uint64_t bits =
        format == QImage::Format_Invalid ? 64 : QImage::toPixelFormat(format).bitsPerPixel();
    Wide bytes = (pixels * bits + 7) / 8;
    if (format != QImage::Format_ARGB32 && format != QImage::Format_RGB32)
        bytes += pixels * 4;
    return bytes > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max()
                                                        : uint64_t(bytes);
}

bool AllOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255)
                return false;
    }
    return true;
}

// Our two forms: 32-bit colours, with their opacity only where the picture
// has some pixel that is not opaque.
QImage ToBitmapForm(QImage image)
{
    if (!image.hasAlphaChannel())
        return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // Opaque everywhere: the same bytes read as plain colours, no copy.
    if (!image.isNull() && AllOpaque(image))
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// libpng's words as Qt messages, as its warnings always were when Qt read
// PNG: the command line keeps them for the picture ("libpng error: ...").
void PngMessage(const char* kind, const char* text)
{
    qWarning("libpng %s: %s", kind, text);
}

class TPngImage : public IPngPixels {
public:
    void Allocate(int32_t width, int32_t height) override
    {
        image = QImage(width, height, QImage::Format_ARGB32);
        if (image.isNull())
            throw EOutOfMemory();
    }
    uint8_t* ScanLine(int32_t y) override { return image.scanLine(y); }

    QImage image;
};

// Our own reader, straight into our form: the bytes are blue, green, red,
// opacity, which is Format_ARGB32 in a little-endian machine's order.
QImage ReadPng(TStream& stream)
{
    static_assert(std::endian::native == std::endian::little);
    TPngImage pixels;
    if (!ReadPngPixels(stream, pixels, PngMessage))
        pixels.image.reinterpretAsFormat(QImage::Format_RGB32);
    return std::move(pixels.image);
}

}  // namespace

QImage ReadImageGuarded(QImageReader& reader)
{
    const std::shared_lock lock(g_limitLock);
    return reader.read();
}

QImage ReadPicture(TStream& stream, const char* format)
{
    if (std::string_view(format) == "png")
        return ReadPng(stream);
    TStreamDevice device(stream);
    const bool gif = std::string_view(format) == "gif";
    const bool tiff = std::string_view(format) == "tiff";
    const QSize gifSize = gif ? CheckGif(device) : QSize();
    if (tiff)
        RouteTiffMessages();
    QImageReader reader(&device, format);
    QImage image;
    const QSize size = gif ? gifSize : reader.size();
    if (!size.isValid()) {
        // No size to check: Qt's own limit stands guard.
        image = ReadImageGuarded(reader);
    } else {
        const uint64_t bytes = BytesToRead(reader, size);
        EnsureMemoryFor(bytes);
        EnsurePixelsWithinLimit(uint64_t(size.width()), uint64_t(size.height()));
        const uint64_t megabytes = (bytes >> 20) + 1;
        std::unique_lock lock(g_limitLock);
        const int limit = QImageReader::allocationLimit();
        if (limit == 0 || uint64_t(limit) >= megabytes) {
            lock.unlock();
            image = ReadImageGuarded(reader);
        } else {
            QImageReader::setAllocationLimit(
                int(std::min<uint64_t>(megabytes, std::numeric_limits<int>::max())));
            try {
                image = reader.read();
            } catch (...) {
                QImageReader::setAllocationLimit(limit);
                throw;
            }
            QImageReader::setAllocationLimit(limit);
        }
    }
    if (image.isNull() && tiff)
        if (const auto variant = ReadTiffVariant(device))
            if (const auto name = UnsupportedTiffVariant(*variant))
                throw EInvalidGraphic::UnsupportedVariant("ＴＩＦＦ", *name);
    if (image.isNull())
        throw EInvalidGraphic::InvalidBitmap();
    image = ToBitmapForm(std::move(image));
    if (image.isNull())  // no memory for our form
        throw EOutOfMemory();
    return image;
}
