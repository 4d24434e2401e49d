// libFuzzer target: arbitrary bytes as a BMP file through the bitmap's
// reader, once in place from a memory stream and once piecewise from another
// stream. Both must end alike: the same picture, or the same kind of error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSetup.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

namespace {

// The outcome of one read: "ok" with the picture, or the error's kind.
std::string Read(TStream& stream, TBitmap& bitmap)
{
    try {
        bitmap.LoadFromStream(stream);
        return "ok";
    } catch (const EInvalidGraphic&) {
        return "invalid";
    } catch (const EReadError&) {
        return "read";
    } catch (const EOutOfMemory&) {
        return "memory";
    }
    // Anything else leaves the target: libFuzzer reports it as a crash.
}

bool SamePixels(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Image().format() != b.Image().format())
        return false;
    // The pixels of a row, without its padding (32-bit or 24-bit pixels).
    const size_t rowBytes = size_t(a.Width()) * size_t(a.Image().depth() / 8);
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Image().constScanLine(y), b.Image().constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream memory;
    memory.WriteBuffer(data, int32_t(size));
    memory.Seek(0, TSeekOrigin::soBeginning);
    TBitmap inPlace;
    const std::string first = Read(memory, inPlace);

    TPiecewiseStream piecewise(data, size);
    TBitmap pieces;
    const std::string second = Read(piecewise, pieces);

    if (first != second || (first == "ok" && !SamePixels(inPlace, pieces)))
        std::abort();
    return 0;
}
