// libFuzzer target: arbitrary bytes as a JPEG file through the row reader
// of the command line, whole and split in two parts as two threads read it,
// against the decoder component with the window's settings.
//
// Findings besides crashes: the split rows differ from the whole read's; the
// reader hands over rows of a file the decoder has a message about (the
// command line would then write a page where the window shows an error); or
// the reader gives up on a file the decoder takes without a word.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSetup.h"
#include "jpeg/IJGJpeg.h"
#include "jpeg/JpegRows.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

std::string g_file;

uint64_t RowHash(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// The rows' hashes, or nothing when the reader gave up.
bool ReadRows(int32_t first, int32_t end, bool toEnd, std::vector<uint64_t>& hashes)
{
    try {
        TJpegRowReader reader(g_file, TJpegOutputSettings{.dither = dithNone});
        if (end < 0)
            end = reader.Height();
        const size_t bytes = size_t(reader.Width()) * (reader.Grey() ? 1 : 3);
        reader.ReadRows(first, end, toEnd,
                        [&](int32_t, const uint8_t* pixels) { hashes.push_back(RowHash(pixels, bytes)); });
        return true;
    } catch (const EJpegRowsUnavailable&) {
        return false;
    } catch (const EOutOfMemory&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetup();
    char name[] = "/tmp/fuzz_jpeg_rows_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    close(fd);
    g_file = name;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        FILE* f = std::fopen(g_file.c_str(), "wb");
        if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
            std::abort();
    }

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
    return 0;
}
