// The frames of an animated GIF or WebP, composed one after another as
// browsers compose them, handed to the caller one at a time: memory holds
// the canvas (and, for a GIF's "restore to previous", the canvas before the
// frame), never the whole animation. Qt-free; the web page's engine uses it
// too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/Exceptions.h"
#include "engine/PageSettings.h"

namespace AnimationLimits {
// Every frame's cells go into one page that a browser holds whole: 1,000
// frames of 99 × 99 cells are already a page of some hundred megabytes, and
// a file of a few kilobytes can declare tens of thousands of tiny frames.
inline constexpr int32_t MaxFrames = PageLimits::MaxFrames;
// Browsers play a delay of 10 ms or less (a GIF's 0 or 1 hundredths) as
// this.
inline constexpr int32_t ShortDelayMs = 100;
}  // namespace AnimationLimits

// More frames than the page takes.
class ETooManyFrames : public Exception {
public:
    explicit ETooManyFrames(int64_t frames);
};

// All frames together above the pixel limit (width × height × frames).
class EAnimationTooLarge : public Exception {
public:
    EAnimationTooLarge(uint64_t width, uint64_t height, uint64_t frames, uint64_t limit);
};

struct TAnimationInfo {
    int32_t width = 0;  // the canvas
    int32_t height = 0;
    int32_t frames = 0;
    int32_t plays = 0;  // how many times it plays through; 0 for ever
};

// One composed frame: the canvas after it, width × height pixels of blue,
// green, red, opacity (not premultiplied, as TPixelRows reads a 32-bit row
// with opacity), the top row first; valid during
// the call only. `delayMs` is the time it shows, as browsers play it.
struct TComposedFrame {
    int32_t index = 0;
    int32_t delayMs = 0;
    const uint8_t* bgra = nullptr;
};
using TFrameDone = std::function<void(const TAnimationInfo& info, const TComposedFrame& frame)>;

// The delay browsers play for a stated one.
inline int32_t PlayedDelayMs(int64_t statedMs)
{
    return statedMs <= 10 ? AnimationLimits::ShortDelayMs : int32_t(std::min<int64_t>(statedMs, INT32_MAX));
}

// True when the bytes begin as a GIF, or as a WebP with an animation chunk.
bool IsGifData(const uint8_t* data, size_t size);
bool IsAnimatedWebpData(const uint8_t* data, size_t size);

// The animation's size, frame count and plays, read without decoding a
// pixel. Raises EInvalidGraphic for data that is no GIF (or no animated
// WebP) or is cut short.
TAnimationInfo ScanGif(const uint8_t* data, size_t size);

// Composes every frame, calling onFrame for each in order, after checking
// the frame count (ETooManyFrames), all frames' pixels against the pixel
// limit (EAnimationTooLarge) and the canvas against the memory
// (EOutOfMemory). Damaged data, even in a later frame, raises
// EInvalidGraphic; frames before it have then been handed over, so a caller
// that must write nothing for a damaged file keeps what it made until the
// call returns. A GIF's frame reaching outside the canvas is cut to it; a
// frame of no pixels shows the canvas as it is.
// With upTo, only the first upTo frames are composed, and only they count
// against the limits.
TAnimationInfo ComposeGifFrames(const uint8_t* data, size_t size, const TFrameDone& onFrame,
                                int32_t upTo = INT32_MAX);
TAnimationInfo ComposeWebpFrames(const uint8_t* data, size_t size, const TFrameDone& onFrame,
                                 int32_t upTo = INT32_MAX);
// By the data's kind: a GIF or an animated WebP; anything else raises
// EInvalidGraphic.
TAnimationInfo ComposeFrames(const uint8_t* data, size_t size, const TFrameDone& onFrame,
                             int32_t upTo = INT32_MAX);

// The checks before composing `frames` of them: the frame count, the
// pixels of those frames, and the memory of `canvases` canvases.
void CheckAnimationLimits(const TAnimationInfo& info, int32_t frames, int32_t canvases);
// The frame count and plays by the data's kind, without decoding pixels
// (a WebP's frames are counted from its chunks).
TAnimationInfo ScanAnimation(const uint8_t* data, size_t size);
