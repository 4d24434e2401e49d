// libFuzzer target: arbitrary bytes as a BMP file through the bitmap's
// reader, once in place from a memory stream, once piecewise from another
// stream, and once taking the memory stream's block over. All must end
// alike: the same picture, or the same kind of error.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSetup.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "engine/Streams.h"

namespace {

// The outcome of one load: "ok" with the picture, or the error's kind.
template <typename Load>
std::string Outcome(Load&& load)
{
    try {
        load();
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

// Pixel by pixel, for rows kept in either order.
bool SameColours(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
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
    const std::string first = Outcome([&] { inPlace.LoadFromStream(memory); });

    TPiecewiseStream piecewise(data, size);
    TBitmap pieces;
    const std::string second = Outcome([&] { pieces.LoadFromStream(piecewise); });

    TMemoryStream toTake;
    toTake.WriteBuffer(data, int32_t(size));
    toTake.Seek(0, TSeekOrigin::soBeginning);
    TBitmap taken;
    const std::string third = Outcome([&] { taken.LoadFromMemoryStream(toTake); });

    if (first != second || (first == "ok" && !SamePixels(inPlace, pieces)))
        std::abort();
    if (third != first || (third == "ok" && !SameColours(taken, inPlace)))
        std::abort();
    // A failed load leaves the stream its bytes.
    const bool streamWhole =
        toTake.Size() == int64_t(size) && (size == 0 || std::memcmp(toTake.Memory(), data, size) == 0);
    if (third != "ok" && !streamWhole)
        std::abort();
    return 0;
}
