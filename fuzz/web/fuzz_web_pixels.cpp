// libFuzzer targets: arbitrary bytes as a PNG (fuzz_png_pixels) or WebP
// (fuzz_webp_pixels) file through the web page's decoder of that kind
// (web/engine/PngPixels.cpp with libpng, WebpPixels.cpp with libwebp),
// against the desktop's reader of the same bytes (Qt's, through
// platform/PictureReader.h). The web decoder may only end with a picture or
// a clear error; when both read a picture, it must be the desktop's, pixel
// for pixel, since the page promises the desktop's page.
#include <QCoreApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "FuzzSetup.h"
#include "QtPngReference.h"
#include "engine/Exceptions.h"
#include "platform/PictureReader.h"
#include "engine/PixelLimit.h"
#include "engine/Streams.h"
#include "web/engine/PngPixels.h"
#include "web/engine/WebpPixels.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup();
    // Qt's WebP reader is a plugin, found through the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7FFFFFFF)
        return 0;
    TWebPicture web;
    try {
#if KORINA_FUZZ_WEBP
        std::optional<TWebPicture> still = DecodeWebp(data, uint32_t(size));
        if (!still)
            return 0;  // an animation: the browser's decoder reads it
        web = std::move(*still);
#else
        web = DecodePng(data, uint32_t(size));
#endif
    } catch (const EInvalidGraphic&) {
        return 0;
    } catch (const EOutOfMemory&) {
        return 0;
    } catch (const EPictureTooLarge&) {
        return 0;
    }
    // Anything else leaves the target: libFuzzer reports it as a crash.
    if (web.width <= 0 || web.height <= 0 || web.pixels.size() != size_t(web.width) * size_t(web.height) * 4)
        std::abort();
    bool translucent = false;
    for (size_t i = 3; i < web.pixels.size(); i += 4)
        translucent |= web.pixels[i] != 255;
    if (translucent != web.alpha)
        std::abort();

#if !KORINA_FUZZ_WEBP
    // Red, green, blue, opacity in memory.
    const QImage ours(web.pixels.data(), web.width, web.height, web.width * 4,
                      web.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (!fuzzref::SameAsQt(data, size, ours))
        std::abort();
#else
    QImage desktop;
    try {
        TMemoryStream stream;
        stream.WriteBuffer(data, int32_t(size));
        stream.SetPosition(0);
        desktop = ReadPicture(stream, "webp");
    } catch (const Exception&) {
        return 0;  // the library read what Qt refuses: no page to compare
    }
    if (desktop.isNull())
        return 0;
    if (desktop.width() != web.width || desktop.height() != web.height)
        std::abort();
    const bool desktopAlpha = desktop.hasAlphaChannel();
    for (int y = 0; y < web.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(desktop.constScanLine(y));
        const uint8_t* p = web.pixels.data() + size_t(y) * size_t(web.width) * 4;
        for (int x = 0; x < web.width; ++x, p += 4) {
            const QRgb d = row[x];
            if (p[0] != qRed(d) || p[1] != qGreen(d) || p[2] != qBlue(d) ||
                p[3] != (desktopAlpha ? qAlpha(d) : 255))
                std::abort();
        }
    }
#endif
    return 0;
}
