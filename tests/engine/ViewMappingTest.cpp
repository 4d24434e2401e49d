/*
 * Checks the arithmetic that turns picture pixels into view pixels and back. Most tests walk a
 * table whose rows hold inputs and worked results. The mapping tests build a TViewMapping from two
 * scroll offsets and an optional zoom and check both directions on the same numbers, so a wrong
 * sign or rounding shows up in one of them. The last two tests cover the zoom itself: the value
 * that fits a picture into a view, and the steps between levels. Results outside int32_t must
 * raise EIntOverflow and not wrap.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/ViewMapping.h"
#include "engine/Exceptions.h"

namespace {

TEST(ViewMapping, PicturePixelsAndViewPixelsAtEveryScrollPosition)
{
    // At zoom 1 the view position is the picture position minus the scroll: picture 160 at scroll
    // 100 is view 60. The last two rows land exactly on the limits of int32_t and must still pass
    // without raising.
    const struct {
        int32_t scrollX, scrollY;
        int32_t pictureX, pictureY;
        int32_t viewX, viewY;
    } cases[] = {
        {0, 0, 48, 24, 48, 24},
        {100, 50, 0, 0, -100, -50},
        {100, 50, 160, 90, 60, 40},
        {10, 20, -6, -11, -16, -31},
        {0, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
        {5000, 7000, INT32_MIN + 5000, INT32_MIN + 7000, INT32_MIN, INT32_MIN},
    };
    for (const auto& c : cases) {
        const TViewMapping mapping{c.scrollX, c.scrollY};
        EXPECT_EQ(mapping.ViewX(c.pictureX), c.viewX) << c.pictureX << " at " << c.scrollX;
        EXPECT_EQ(mapping.ViewY(c.pictureY), c.viewY) << c.pictureY << " at " << c.scrollY;
        EXPECT_EQ(mapping.PictureX(c.viewX), c.pictureX) << c.viewX << " at " << c.scrollX;
        EXPECT_EQ(mapping.PictureY(c.viewY), c.pictureY) << c.viewY << " at " << c.scrollY;
    }
    // A length has no origin, so the scroll of 300, 200 must not change it.
    for (int32_t length : {0, 32, 297, 99 * 2046})
        EXPECT_EQ(TViewMapping({300, 200}).ViewLength(length), length);
}

TEST(ViewMapping, ResultsBeyondThirtyTwoBitsRaise)
{
    // Scrolls of 1 and -1 push each limit just one step out, for example INT32_MIN - 1 in ViewX
    // and INT32_MAX + 1 in PictureX.
    const TViewMapping mapping{1, -1};
    EXPECT_THROW(mapping.ViewX(INT32_MIN), EIntOverflow);
    EXPECT_THROW(mapping.ViewY(INT32_MAX), EIntOverflow);
    EXPECT_THROW(mapping.PictureX(INT32_MAX), EIntOverflow);
    EXPECT_THROW(mapping.PictureY(INT32_MIN), EIntOverflow);
}

TEST(ViewMapping, FrameSideIsCellsTimesPixelsPerCell)
{
    const struct {
        int32_t n, k, side;
    } cases[] = {{32, 1, 32},        {99, 1, 99}, {32, 2, 64}, {99, 3, 297}, {32, 2046, 65472},
                 {99, 2046, 202554}, {5, 1, 5},   {32, 0, 0},  {32, -3, -96}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameSide(c.n, c.k), c.side) << c.n << " x " << c.k;
    // INT32_MAX / 98 is 21913098, and 99 times that is 2169396702, only a little above the limit
    // of 2147483647.
    EXPECT_THROW(FrameSide(99, INT32_MAX / 98), EIntOverflow);
    EXPECT_THROW(FrameSide(-99, INT32_MAX), EIntOverflow);
}

// At every level: where a picture pixel begins in the view, which pixel a
// view position lies over (the click), the frame's side, and a pointer's
// move as whole picture pixels (the drag).
TEST(ViewMapping, EveryZoomLevelClickSizeAndDrag)
{
    // The scroll counts view pixels. At zoom 2 and scroll 30, view 5 gives (5 + 30) / 2 = 17.5, so
    // pixel 17, which starts at 34 - 30 = 4. Positions round down below zero too: at zoom 4, (-8 +
    // 7) / 4 is pixel -1. Lengths go to the nearest pixel with halves upward: 13 / 2 gives 7, -6 /
    // 4 gives -1.
    const struct {
        double zoom;
        int32_t scroll;
        int32_t view;      // a view position
        int32_t picture;   // the picture pixel under it
        int32_t start;     // that pixel's first view position
        int32_t side32;    // 32 picture pixels in view pixels
        int32_t moveOf13;  // 13 view pixels of pointer move in picture pixels
        int32_t moveOfMinus6;
    } cases[] = {
        {1.0 / 16, 0, 37, 592, 37, 2, 208, -96},
        {1.0 / 16, 5, -3, 32, -3, 2, 208, -96},
        {1.0 / 8, 10, 7, 136, 7, 4, 104, -48},
        {1.0 / 4, 0, 3, 12, 3, 8, 52, -24},
        {1.0 / 2, 100, -101, -2, -101, 16, 26, -12},
        {1.0, 40, 7, 47, 7, 32, 13, -6},
        {1.0, 40, -50, -10, -50, 32, 13, -6},
        {2.0, 30, 5, 17, 4, 64, 7, -3},
        {4.0, 0, 10, 2, 8, 128, 3, -1},
        {4.0, 7, -8, -1, -11, 128, 3, -1},
        {8.0, 800, 17, 102, 16, 256, 2, -1},
    };
    for (const auto& c : cases) {
        const TViewMapping mapping{c.scroll, c.scroll, c.zoom};
        EXPECT_EQ(mapping.PictureX(c.view), c.picture) << c.zoom << " at " << c.view;
        EXPECT_EQ(mapping.PictureY(c.view), c.picture) << c.zoom << " at " << c.view;
        EXPECT_EQ(mapping.ViewX(c.picture), c.start) << c.zoom << " at " << c.view;
        EXPECT_EQ(mapping.ViewY(c.picture), c.start) << c.zoom << " at " << c.view;
        // Scrolling moves the view positions, not the pixels.
        const TViewMapping scrolled{c.scroll + 24, c.scroll + 24, c.zoom};
        EXPECT_EQ(scrolled.ViewX(c.picture), c.start - 24) << c.zoom;
        EXPECT_EQ(scrolled.PictureX(c.view - 24), c.picture) << c.zoom;
        EXPECT_EQ(mapping.ViewLength(32), c.side32) << c.zoom;
        EXPECT_EQ(mapping.PictureLength(13), c.moveOf13) << c.zoom;
        EXPECT_EQ(mapping.PictureLength(-6), c.moveOfMinus6) << c.zoom;
    }
    // Far out, the scaled results leave 32 bits and raise.
    EXPECT_THROW(TViewMapping({0, 0, 8.0}).ViewX(INT32_MAX / 4), EIntOverflow);
    EXPECT_THROW(TViewMapping({0, 0, 1.0 / 16}).PictureX(INT32_MAX / 8), EIntOverflow);
    // 134217727 * 16 = 2147483632 still fits, so the line before raises because of its size and
    // not because of the zoom.
    EXPECT_EQ(TViewMapping({0, 0, 1.0 / 16}).PictureX(INT32_MAX / 16), INT32_MAX / 16 * 16);
}

TEST(ViewMapping, FitZoomShowsTheWholePicture)
{
    // The smaller side ratio wins: 327 / 6000 = 0.0545 against 255 / 4000 = 0.06375. A fit may lie
    // below 1/16 but is capped at 8, and an empty picture or view gives 1.
    const struct {
        const char* name;
        int32_t w, h, viewW, viewH;
        double zoom;
    } cases[] = {
        {"landscape", 6000, 4000, 327, 255, 327.0 / 6000},
        {"portrait", 4000, 6000, 327, 255, 255.0 / 6000},
        {"square", 1000, 1000, 327, 255, 0.255},
        {"exactly the view", 327, 255, 327, 255, 1.0},
        {"small: the largest level", 16, 16, 327, 255, 8.0},
        {"no picture", 0, 0, 327, 255, 1.0},
        {"no view", 100, 100, 0, 255, 1.0},
    };
    for (const auto& c : cases) {
        const double zoom = FitZoom(c.w, c.h, c.viewW, c.viewH);
        EXPECT_DOUBLE_EQ(zoom, c.zoom) << c.name;
        const TViewMapping mapping{0, 0, zoom};
        // Rows without a picture or a view are left out: at zoom 1 a width of 100 cannot fit into
        // a view of 0.
        if (c.w > 0 && c.viewW > 0) {
            EXPECT_LE(mapping.ViewLength(c.w), c.viewW) << c.name;
            EXPECT_LE(mapping.ViewLength(c.h), c.viewH) << c.name;
        }
    }
}

TEST(ViewMapping, ZoomStepsGoToTheNextLevelAndStopAtTheEnds)
{
    // A zoom between two levels goes to its neighbour on the asked side. Below the smallest level
    // a step down keeps the zoom as it is: 0.01 stays 0.01.
    const struct {
        double zoom;
        double larger, smaller;
    } cases[] = {
        {1.0, 2.0, 0.5},        {1.0 / 16, 1.0 / 8, 1.0 / 16},
        {8.0, 8.0, 4.0},        {0.2, 0.25, 0.125},  // a fit between two levels
        {0.01, 1.0 / 16, 0.01}, {3.0, 4.0, 2.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextZoomLevel(c.zoom, true), c.larger) << c.zoom;
        EXPECT_EQ(NextZoomLevel(c.zoom, false), c.smaller) << c.zoom;
    }
}

}  // namespace
