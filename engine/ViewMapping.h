// Between picture pixels and the pixels of the picture's view (the scroll
// box's visible area, where the frame's Left and Top live). Every frame
// position and size goes from one into the other here and nowhere else: the
// click, the frame's size, the drag, the export's origin and 全体, and the
// view's own size at a zoom. Without Qt: the window and the web page's
// engine map alike.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "engine/Checked.h"
#include "engine/Exceptions.h"

// Where picture position (or length) p begins in the view's content at the
// zoom: floor(p * zoom), exactly p at zoom 1. The one rounding of every
// picture-to-view conversion.
inline double ViewContent(int32_t picture, double zoom)
{
    return zoom == 1.0 ? double(picture) : std::floor(double(picture) * zoom);
}

// The view's side for a picture's side at the zoom, rounded as above, so
// that a frame over the whole picture ends where the picture's view does.
// Beyond the 32-bit range it stops at the range's end (no widget is that
// large), where TViewMapping raises instead.
inline int32_t ScaledLength(int32_t length, double zoom)
{
    return int32_t(std::fmax(double(INT32_MIN), std::fmin(ViewContent(length, zoom), double(INT32_MAX))));
}

// The view shows the picture scaled by Zoom (view pixels per picture pixel)
// and scrolled by (ScrollX, ScrollY), both in view pixels. Content
// coordinates are the view's before the scroll: the picture pixel x begins
// at content floor(x * Zoom), and a content position c lies over the picture
// pixel floor(c / Zoom). At zoom 1 every conversion is the plain integer
// addition or subtraction, so nothing changes at the start value. A result
// outside the signed 32-bit range raises EIntOverflow. Each axis is its own
// call, so that a handler that sets Left and then Top keeps Left when Top
// overflows.
struct TViewMapping {
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;
    double Zoom = 1.0;

    int32_t ViewX(int32_t pictureX) const { return CheckedSub(Content(pictureX), ScrollX); }
    int32_t ViewY(int32_t pictureY) const { return CheckedSub(Content(pictureY), ScrollY); }
    int32_t PictureX(int32_t viewX) const { return PictureAt(CheckedAdd(viewX, ScrollX)); }
    int32_t PictureY(int32_t viewY) const { return PictureAt(CheckedAdd(viewY, ScrollY)); }
    // A length of picture pixels in view pixels, as the picture's own view
    // takes it, so a frame over the whole picture ends where the picture does.
    int32_t ViewLength(int32_t pictureLength) const { return Content(pictureLength); }

    // Where the picture pixel begins in content coordinates.
    int32_t Content(int32_t picture) const
    {
        return Zoom == 1.0 ? picture : ToInt32(ViewContent(picture, Zoom));
    }
    // The picture pixel under a content position.
    int32_t PictureAt(int32_t content) const
    {
        return Zoom == 1.0 ? content : ToInt32(std::floor(double(content) / Zoom));
    }
    // A move of the pointer in view pixels as the nearest whole number of
    // picture pixels, so that a dragged frame steps by whole pixels and the
    // grabbed point stays as near the pointer as those steps allow.
    int32_t PictureLength(int32_t viewLength) const
    {
        return Zoom == 1.0 ? viewLength : ToInt32(std::floor(double(viewLength) / Zoom + 0.5));
    }

private:
    static int32_t ToInt32(double value)
    {
        if (!(value >= double(INT32_MIN) && value <= double(INT32_MAX)))
            throw EIntOverflow();
        return int32_t(value);
    }
};

// The frame's side in picture pixels: n cells of k pixels each.
inline int32_t FrameSide(int32_t n, int32_t k)
{
    return CheckedMul(n, k);
}

// The zoom levels of the view, smallest first; 1 is the start value.
inline constexpr double ZoomLevels[] = {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0, 2.0, 4.0, 8.0};

// The zoom at which a picture of width x height shows whole in a view of
// viewWidth x viewHeight: the smaller of the two ratios, at most the largest
// level. An empty picture or view gives 1.
inline double FitZoom(int32_t width, int32_t height, int32_t viewWidth, int32_t viewHeight)
{
    if (width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0)
        return 1.0;
    const double zoom = std::fmin(double(viewWidth) / width, double(viewHeight) / height);
    return std::fmin(zoom, ZoomLevels[std::size(ZoomLevels) - 1]);
}

// The next level above or below the zoom (which may lie between levels after
// a fit); the zoom itself at either end.
inline double NextZoomLevel(double zoom, bool larger)
{
    if (larger) {
        for (double level : ZoomLevels)
            if (level > zoom)
                return level;
        return zoom;
    }
    for (size_t i = std::size(ZoomLevels); i-- > 0;)
        if (ZoomLevels[i] < zoom)
            return ZoomLevels[i];
    return zoom;
}
