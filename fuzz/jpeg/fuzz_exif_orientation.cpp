// libFuzzer target: arbitrary bytes through the Exif orientation reader,
// once as the start of a JPEG file and once as the body of an APP1 segment
// of a JPEG (so that the bytes reach the Exif parser directly). The reader
// must give 1 to 8, the same from a piecewise stream as from the bytes, and
// from the segment as libjpeg keeps it while it reads the header (as the
// decoders read it), and the point mapping of that value must go there and
// back.
#include <QRect>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "FuzzSetup.h"
#include "jpeg/ExifOrientation.h"

namespace {

void Check(const uint8_t* data, size_t size)
{
    const TOrientation orientation = ReadExifOrientation(data, size);
    if (ExifValue(orientation) < 1 || ExifValue(orientation) > 8)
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

struct TErrorJump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// The orientation from the segments libjpeg kept while it read the markers
// of `jpeg` up to its end; 0 when the library refused them, which it must
// not for the segment made below.
int SavedOrientation(const std::vector<uint8_t>& jpeg)
{
    jpeg_decompress_struct cinfo;
    TErrorJump err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<TErrorJump*>(c->err)->jump, 1); };
    err.pub.output_message = [](j_common_ptr) {};
    int orientation = 0;
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.jump) == 0) {
        SaveExifSegments(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        // The markers up to the end (jpeg_read_header would drop the kept
        // segments of a file without a picture).
        jpeg_consume_input(&cinfo);
        orientation = ExifValue(SavedExifOrientation(&cinfo));
    }
    jpeg_destroy_decompress(&cinfo);
    return orientation;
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
    if (SavedOrientation(jpeg) != ExifValue(ReadExifOrientation(jpeg.data(), jpeg.size())))
        std::abort();
    return 0;
}
