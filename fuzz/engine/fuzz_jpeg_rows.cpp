// libFuzzer target: arbitrary bytes as a JPEG file through the row reader
// of the command line, whole, split in two parts as two threads read it,
// and with only the middle third of the columns asked for, against the
// decoder component with the window's settings.
//
// Findings besides crashes: the split rows or the columns asked for differ
// from the whole read's; the reader hands over rows of a file the decoder
// has a message about (the command line would then write a page where the
// window shows an error); or the reader gives up on a file the decoder
// takes without a word.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSetup.h"
#include "engine/PixelLimit.h"
#include "engine/IJGJpeg.h"
#include "engine/JpegRows.h"
#include "engine/Exceptions.h"
#include "engine/Streams.h"

namespace {

TFuzzFile* g_file = nullptr;

uint64_t RowHash(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The hashes of the rows' columns [from, to) (to < 0: the width), or false
// when the reader gave up. With crop only those columns are asked for.
bool ReadRows(int32_t first, int32_t end, bool toEnd, std::vector<uint64_t>& hashes, int32_t from = 0,
              int32_t to = -1, bool crop = false)
{
    try {
        TJpegRowReader reader(g_file->Path(), TJpegOutputSettings{.dither = dithNone});
        if (end < 0)
            end = reader.Height();
        if (to < 0)
            to = reader.Width();
        const size_t pixel = reader.Grey() ? 1 : 3;
        reader.ReadRows(
            first, end, toEnd,
            [&](int32_t, const uint8_t* pixels, int32_t given) {
                if (given > from)
                    std::abort();  // a column asked for is missing
                hashes.push_back(RowHash(pixels + size_t(from - given) * pixel, size_t(to - from) * pixel));
            },
            crop ? from : 0, crop ? to : INT32_MAX);
        return true;
    } catch (const EJpegRowsUnavailable&) {
        return false;
    } catch (const EOutOfMemory&) {
        return false;
    } catch (const EPictureTooLarge&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetup();
    static TFuzzFile file;
    g_file = &file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_file->Hold(data, size);

    // The decoder, as the window sets it up.
    TIJGJpeg jpeg;
    jpeg.SetDither(dithNone);
    bool spoke = false;
    jpeg.OnError = [&](TComponent*, const std::string&) { spoke = true; };
    jpeg.OnCallback = [](TComponent*, int32_t, int32_t) {};
    auto* input = new TMemoryStream;
    input->WriteBuffer(data, int32_t(size));
    jpeg.InputStream = input;
    jpeg.OutputStream = new TMemoryStream;
    bool decoderRefused = false;
    try {
        jpeg.Decode();
    } catch (const EOutOfMemory&) {
        decoderRefused = true;  // a declared size beyond the budget
    } catch (const EPictureTooLarge&) {
        decoderRefused = true;  // past the pixel limit
    }

    std::vector<uint64_t> whole;
    const bool read = ReadRows(0, -1, true, whole);
    if (!decoderRefused && read == spoke)
        std::abort();
    if (!read)
        return 0;

    // The same rows from two readers, split in the middle.
    const int32_t split = int32_t(whole.size() / 2);
    std::vector<uint64_t> parts;
    if (!ReadRows(0, split, false, parts) || !ReadRows(split, -1, true, parts) || parts != whole)
        std::abort();

    // The same pixels when only the middle third of the columns is asked for.
    int32_t width = 0;
    try {
        width = TJpegRowReader(g_file->Path(), TJpegOutputSettings{.dither = dithNone}).Width();
    } catch (...) {
        std::abort();
    }
    const int32_t from = width / 3, to = std::max(from, width * 2 / 3);
    std::vector<uint64_t> columns, cropped;
    if (!ReadRows(0, -1, true, columns, from, to) || !ReadRows(0, -1, true, cropped, from, to, true) ||
        cropped != columns)
        std::abort();
    return 0;
}
