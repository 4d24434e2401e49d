// The frames of an animated WebP through libwebp's animation decoder, which
// composes them (blending, disposal) on a transparent canvas as browsers
// do. The desktop's half: the web build's libwebp has no demuxer yet.
#include <memory>
#include <webp/demux.h>

#include "engine/AnimatedPicture.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"

namespace {

struct TDemuxFree {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct TAnimFree {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// Parses the container only; no frame is decoded. The loop count needs no conversion, as 0 means
// for ever in WebP as well.
TAnimationInfo WebpInfo(const uint8_t* data, size_t size)
{
    if (!IsAnimatedWebpData(data, size))
        throw EInvalidGraphic::InvalidBitmap();
    const WebPData bytes{data, size};
    const std::unique_ptr<WebPDemuxer, TDemuxFree> demux(WebPDemux(&bytes));
    if (!demux)
        throw EInvalidGraphic::InvalidBitmap();
    TAnimationInfo info;
    info.width = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    info.height = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    info.frames = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    info.plays = int32_t(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
    if (info.width <= 0 || info.height <= 0 || info.frames <= 0)
        throw EInvalidGraphic::InvalidBitmap();
    return info;
}

}  // namespace

TAnimationInfo ScanAnimation(const uint8_t* data, size_t size)
{
    return IsGifData(data, size) ? ScanGif(data, size) : WebpInfo(data, size);
}

TAnimationInfo ComposeWebpFrames(const uint8_t* data, size_t size, const TFrameDone& onFrame, int32_t upTo)
{
    const TAnimationInfo info = WebpInfo(data, size);
    // Checked before the decoder is made, because libwebp allocates its canvases then: the current
    // one and the one before it after disposal.
    CheckAnimationLimits(info, std::min(info.frames, upTo), 2);
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw EInvalidGraphic::InvalidBitmap();
    // This mode leaves the colours not premultiplied, as TComposedFrame promises.
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    // Only points at the caller's bytes, which must stay valid as long as the decoder.
    const WebPData bytes{data, size};
    const std::unique_ptr<WebPAnimDecoder, TAnimFree> decoder(WebPAnimDecoderNew(&bytes, &options));
    if (!decoder)
        throw EInvalidGraphic::InvalidBitmap();
    // libwebp gives the time at which each frame ends, counted from the start, so a delay is the
    // difference of two ends: ends of 100 and 250 give delays of 100 and 150 ms.
    int previousEnd = 0;
    for (int32_t f = 0; f < upTo && WebPAnimDecoderHasMoreFrames(decoder.get()); ++f) {
        // The decoder owns this buffer and reuses it for the next frame, so the callback must copy
        // what it wants to keep.
        uint8_t* pixels = nullptr;
        int end = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &end))
            throw EInvalidGraphic::InvalidBitmap();
        onFrame(info, {f, PlayedDelayMs(int64_t(end) - previousEnd), pixels});
        previousEnd = end;
    }
    // The frame count is the file's own, even when upTo stopped the loop earlier.
    return info;
}

TAnimationInfo ComposeFrames(const uint8_t* data, size_t size, const TFrameDone& onFrame, int32_t upTo)
{
    // Whatever isn't a GIF goes the WebP way, where WebpInfo refuses data that is no animated
    // WebP.
    if (IsGifData(data, size))
        return ComposeGifFrames(data, size, onFrame, upTo);
    return ComposeWebpFrames(data, size, onFrame, upTo);
}
