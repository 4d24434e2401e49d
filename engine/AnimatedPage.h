// One page that plays an animated picture without any script: every
// frame's cells, one frame under the other in a strip, inside a box one
// frame high; one CSS animation moves the strip a frame up at each frame's
// own start time, looping as the picture says. A check box pauses it, and
// with prefers-reduced-motion the first frame stands still. Pure and
// Qt-free, like the page builder.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/AnimatedPicture.h"
#include "engine/CellAverage.h"
#include "engine/PageSettings.h"
#include "engine/SizeLimit.h"
#include "engine/TextArtPage.h"

// The page's cells of every frame, N × N a frame, row by row, resolved
// colours as the page holds them; a frame that shows the same cells as the
// one before is not kept again, its time added to that one's.
struct TAnimationCells {
    int32_t n = 0;
    int32_t plays = 0;              // 0: for ever
    std::vector<int32_t> delaysMs;  // one a frame kept
    std::vector<TColor> cells;      // frames × n × n
    int32_t pictureFrames = 0;      // the picture's own count
    TCellFrame frame;               // the frame in picture pixels
    int32_t width = 0, height = 0;  // the picture's canvas

    int32_t Frames() const { return int32_t(delaysMs.size()); }
    // Adds a frame's cells (n × n), or its time to the frame before when
    // they are the same.
    void Add(const std::vector<TColor>& frameCells, int32_t delayMs);
};

// The frame in picture pixels for a picture of the given size.
using TFrameFor = std::function<TCellFrame(int32_t width, int32_t height)>;

// Composes the animation's frames (ComposeFrames, with its limits and
// errors) and takes each one's cells under the frame that frameFor gives,
// each frame laid over the page's background and coloured as the settings
// say (PageCellColours: 見た目の色 among them), one composed frame in
// memory at a time. The settings' corner and count are the frame's. With
// onlyFrame (0 is the first) that frame alone is kept, and only the frames
// up to it are composed.
TAnimationCells ComposeAnimationCells(const uint8_t* data, size_t size, const TPageSettings& settings,
                                      const TFrameFor& frameFor, int32_t onlyFrame = -1);

// The page of the frames. One frame (or frames all alike) gives the page of
// a still picture of those cells, byte for byte. Under a size limit
// (maxBytes) the whole page, all frames together, is made to fit as a still
// page is (LimitPageSize); `limitReport` as for BuildExportPage.
TTextArtPage BuildAnimatedPage(const TPageSettings& settings, const TAnimationCells& cells,
                               TLimitReport* limitReport = nullptr);
