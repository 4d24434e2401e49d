// libFuzzer target: arbitrary bytes as a JPEG file through the decoder
// component into a memory stream, and the BMP it writes on into the bitmap's
// reader, as the load command does it.
//
// The last byte picks the decoder's settings, except when it is 0xD9, the
// end of an end-of-image marker: then the main window's settings apply, so
// that every complete JPEG of the corpus tests those.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSetup.h"
#include "engine/PixelLimit.h"
#include "engine/IJGJpeg.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "engine/Streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t knobs = size > 0 && data[size - 1] != 0xD9 ? data[size - 1] : 0;

    TIJGJpeg jpeg;
    jpeg.SetDither(dithNone);  // as on the main window
    if (knobs != 0) {
        jpeg.SetErrorStop((knobs & 0x01) == 0);
        jpeg.SetGrayscale((knobs & 0x02) != 0);
        jpeg.SetColor256((knobs & 0x04) != 0);
        jpeg.SetDither(TDitherMode((knobs >> 3) % 3));
        jpeg.SetDct(TDctMode((knobs >> 5) % 3));
        jpeg.SetProgressReport((knobs & 0x80) == 0);
    }
    jpeg.OnCallback = [](TComponent*, int32_t, int32_t) {};
    jpeg.OnError = [](TComponent*, const std::string&) {};
    TBitmap bitmap;
    bool finished = false;
    jpeg.OnFinish = [&](TComponent*) {
        // The decoder's own BMP must always read back, and the memory guard
        // counted the bitmap's pixels: any error here is a finding.
        try {
            bitmap.LoadFromStream(*jpeg.OutputStream);
        } catch (...) {
            std::abort();
        }
        finished = true;
    };

    auto* input = new TMemoryStream;
    input->WriteBuffer(data, int32_t(size));
    jpeg.InputStream = input;
    jpeg.OutputStream = new TMemoryStream;
    try {
        jpeg.Decode();
    } catch (const EOutOfMemory&) {
        // A declared size beyond the budget: refused before it was allocated.
        return 0;
    } catch (const EPictureTooLarge&) {
        return 0;  // past the pixel limit, refused before anything was allocated
    }
    if (jpeg.InputStream || jpeg.OutputStream || jpeg.Decoding())
        std::abort();  // the decode must give both streams up
    if (finished && bitmap.Empty())
        std::abort();
    return 0;
}
