// libFuzzer target: arbitrary bytes as a PNG, GIF, WebP and TIFF file
// through the picture reader that the loader uses for those kinds (our GIF
// block walk and TIFF directory walk around Qt's readers, our own PNG
// reader), once in place from a memory stream and once piecewise from
// another stream. Both must end alike: the same picture in one of the
// bitmap's forms, or the same kind of error. A PNG that our reader reads
// must have the pixels Qt's reader gives for the whole file, where Qt is a
// reference (QtPngReference.h).
#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSetup.h"
#include "QtPngReference.h"
#include "engine/Exceptions.h"
#include "platform/PictureReader.h"
#include "engine/Streams.h"

namespace {

// The outcome of one read: "ok" with the picture, or the error's kind.
std::string Outcome(TStream& stream, const char* format, QImage& image)
{
    try {
        image = ReadPicture(stream, format);
        return "ok";
    } catch (const EInvalidGraphic&) {
        return "invalid";
    } catch (const EOutOfMemory&) {
        return "memory";
    }
    // Anything else leaves the target: libFuzzer reports it as a crash.
}

bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const size_t rowBytes = size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup();
    // Qt's WebP and TIFF readers are plugins, found through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* format : {"png", "gif", "webp", "tiff"}) {
        TMemoryStream memory;
        memory.WriteBuffer(data, int32_t(size));
        memory.Seek(0, TSeekOrigin::soBeginning);
        QImage inPlace;
        const std::string first = Outcome(memory, format, inPlace);

        TPiecewiseStream piecewise(data, size);
        QImage pieces;
        const std::string second = Outcome(piecewise, format, pieces);

        if (first != second || (first == "ok" && !SamePixels(inPlace, pieces)))
            std::abort();
        if (first == "ok" && (inPlace.isNull() || (inPlace.format() != QImage::Format_RGB32 &&
                                                   inPlace.format() != QImage::Format_ARGB32)))
            std::abort();
        if (first == "ok" && std::strcmp(format, "png") == 0 && !fuzzref::SameAsQt(data, size, inPlace))
            std::abort();
    }
    return 0;
}
