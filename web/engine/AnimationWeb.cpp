// The web page's half of the animation reader's choice by kind: GIF frames
// through the engine's own composer; the page's libwebp is built without
// its demuxer, so an animated WebP is refused with a message.
#include "engine/AnimatedPicture.h"

namespace {

[[noreturn]] void NoAnimatedWebp()
{
    throw EInvalidGraphic::UnsupportedVariant("ＷｅｂＰ", "アニメーション");
}

}  // namespace

TAnimationInfo ScanAnimation(const uint8_t* data, size_t size)
{
    if (!IsGifData(data, size))
        NoAnimatedWebp();
    return ScanGif(data, size);
}

TAnimationInfo ComposeWebpFrames(const uint8_t*, size_t, const TFrameDone&, int32_t)
{
    NoAnimatedWebp();
}

TAnimationInfo ComposeFrames(const uint8_t* data, size_t size, const TFrameDone& onFrame, int32_t upTo)
{
    if (IsGifData(data, size))
        return ComposeGifFrames(data, size, onFrame, upTo);
    NoAnimatedWebp();
}
