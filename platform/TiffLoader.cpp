// TIFF through Qt's reader over libtiff, whose messages become Qt's; a
// file Qt cannot read is told apart as a variant it never reads or as
// damaged.
#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <optional>
#include <string>

#include "engine/Exceptions.h"
#include "platform/PictureLoaders.h"

namespace {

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

// Only notes the name: a dlopen while dl_iterate_phdr holds the loader's
// list lock waits for the loader's other lock, which a dlopen on another
// thread holds while it waits for the list (a deadlock).
int FindLibtiff(dl_phdr_info* info, size_t, void* found)
{
    const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    if (!name || std::strncmp(name + 1, "libtiff.so", 10) != 0)
        return 0;
    *static_cast<std::string*>(found) = info->dlpi_name;
    return 1;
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
        std::string name;
        dl_iterate_phdr(FindLibtiff, &name);
        void* const libtiff = name.empty() ? nullptr : dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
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

}  // namespace

QImage ReadTiffPicture(TStream& stream)
{
    TStreamDevice device(stream);
    RouteTiffMessages();
    QImageReader reader(&device, "tiff");
    QImage image = ReadCheckedImage(reader, reader.size());
    if (image.isNull())
        if (const auto variant = ReadTiffVariant(device))
            if (const auto name = UnsupportedTiffVariant(*variant))
                throw EInvalidGraphic::UnsupportedVariant("ＴＩＦＦ", *name);
    return InBitmapForm(std::move(image));
}
