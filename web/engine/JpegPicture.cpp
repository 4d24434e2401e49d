/*
 * Turns a JPEG's bytes into an upright TWebPicture by two routes sharing the window's output
 * settings. ReadJpegRows puts rows directly where they belong; DecodeJpeg writes a BMP into memory
 * and reads that back once the decoder finishes. Both set `into` last, so a failed first route
 * leaves it untouched for the second.
 */
#include "web/engine/JpegPicture.h"

#include <memory>

#include "engine/Orientation.h"
#include "engine/IJGJpeg.h"
#include "engine/JpegRows.h"
#include "engine/OutputSettings.h"
#include "engine/Streams.h"
#include "web/engine/BmpPicture.h"

bool ReadJpegRows(const uint8_t* data, uint32_t size, TWebPicture& into, const TWebProgress& progress)
{
    try {
        TJpegRowReader reader(std::make_unique<TSpanStream>(data, size), WindowOutputSettings());
        const int32_t width = reader.Width();
        const int32_t height = reader.Height();
        const TOrientation orientation = reader.Orientation();
        // The reader checks only its own rows; the page holds the whole
        // picture. Without room for it the decoder's way says so as the
        // window does.
        const TGridSize upright = OrientedSize({width, height}, orientation);
        // Filled locally and moved to `into` after the last row, so an exception halfway leaves
        // the caller's picture as it was.
        TWebPicture picture;
        AllocatePicture(picture, upright.width, upright.height, 3);
        const bool grey = reader.Grey();
        std::vector<uint8_t> colour(grey ? size_t(width) * 3 : 0);
        // As the library goes: a progressive file's scans are most of its
        // decode, and are read before its first row.
        if (progress)
            reader.SetProgress(progress);
        reader.ReadRows(0, height, true, [&](int32_t y, const uint8_t* row, int32_t) {
            // A grey row has one byte a pixel, so it is widened first: 90 becomes 90, 90, 90.
            if (grey) {
                for (int32_t x = 0; x < width; ++x)
                    colour[size_t(x) * 3] = colour[size_t(x) * 3 + 1] = colour[size_t(x) * 3 + 2] = row[x];
                row = colour.data();
            }
            PutRowUpright(orientation, row, y, width, height, 3, picture);
        });
        into = std::move(picture);
        return true;
    } catch (...) {
        // Whatever was raised, even for lack of memory, only declines the file here; DecodeJpeg
        // reports through its messages.
        return false;
    }
}

bool DecodeJpeg(const uint8_t* data, uint32_t size, TWebPicture& into, const TWebProgress& progress,
                std::vector<std::string>& messages)
{
    TIJGJpeg decoder;
    decoder.SetOutputSettings(WindowOutputSettings());
    auto output = std::make_unique<TMemoryStream>();
    // Kept because `output` is released to the decoder below, while OnFinish still has to read the
    // stream.
    TMemoryStream* bmp = output.get();
    bool finished = false;
    decoder.OnError = [&messages](TComponent*, const std::string& text) { messages.push_back(text); };
    // The decoder gives the total first, TWebProgress takes the position first.
    decoder.OnCallback = [&progress](TComponent*, int32_t total, int32_t position) {
        if (progress)
            progress(position, total);
    };
    decoder.OnFinish = [&](TComponent*) {
        TWebPicture stored;
        ReadBmpPicture(*bmp, stored);
        into = Upright(std::move(stored), decoder.Orientation());
        finished = true;
    };
    decoder.InputStream = new TSpanStream(data, size);
    decoder.OutputStream = output.release();
    decoder.Decode();
    return finished;
}
