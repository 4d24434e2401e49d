// libFuzzer target: arbitrary bytes through the Exif orientation reader,
// once as the start of a JPEG file and once as the body of an APP1 segment
// of a JPEG (so that the bytes reach the Exif parser directly). The reader
// must give 1 to 8, the same from a piecewise stream as from the bytes, and
// the point mapping of that value must go there and back.
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSetup.h"
#include "jpeg/ExifOrientation.h"

namespace {

void Check(const uint8_t* data, size_t size)
{
    const int orientation = ReadExifOrientation(data, size);
    if (orientation < 1 || orientation > 8)
        std::abort();
    TPiecewiseStream stream(data, size);
    if (ReadExifOrientation(stream) != orientation || stream.Position() != 0)
        std::abort();

    const QSize stored(3, 2);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x) {
            const QPoint q = StoredToOriented(QPoint(x, y), stored, orientation);
            if (!QRect(QPoint(0, 0), OrientedSize(stored, orientation)).contains(q) ||
                OrientedToStored(q, stored, orientation) != QPoint(x, y))
                std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kExifOrientationBytes)
        return 0;  // the reader never looks further
    Check(data, size);

    // The bytes as the Exif body of an APP1 segment right after the start
    // marker, behind the Exif header unless they bring their own.
    static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    const bool ownHeader = size >= 6 && std::memcmp(data, kHeader, 6) == 0;
    const size_t body = size + (ownHeader ? 0 : 6);
    if (body > 65533)
        return 0;
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t((body + 2) >> 8), uint8_t(body + 2)};
    if (!ownHeader)
        jpeg.insert(jpeg.end(), kHeader, kHeader + 6);
    jpeg.insert(jpeg.end(), data, data + size);
    const uint8_t end[] = {0xFF, 0xD9};
    jpeg.insert(jpeg.end(), end, end + 2);
    Check(jpeg.data(), jpeg.size());
    return 0;
}
