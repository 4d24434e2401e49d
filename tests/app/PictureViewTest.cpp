// The picture's view on its own: the frame's origin kept in picture pixels
// at every zoom and scroll, its place on the screen drawn from it, the keys'
// moves, and 画面に合わせる following the view's size.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "WindowTest.h"
#include "app/PictureView.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/Shape.h"

namespace {

class PictureViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setGeometry(0, 0, 329, 257);
        view.Image()->SetAutoSize(true);
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(1000, 800, clWhite);
        view.Image()->Picture().SetGraphic(std::move(bitmap));
        view.SetFrameCells(32, 1);
        window_test::ShowActive(&view);
    }
    QPoint Origin() const { return {view.FrameX(), view.FrameY()}; }
    QPoint Scroll() { return {view.HorzScrollBar().Position(), view.VertScrollBar().Position()}; }

    TPictureView view;
};

TEST_F(PictureViewTest, TheOriginIsKeptInPicturePixelsAndTheFrameDrawnFromIt)
{
    for (double zoom : ZoomLevels) {
        view.ZoomTo(zoom, view.Centre());
        view.SetFrameX(37);
        view.SetFrameY(51);
        for (QPoint scroll : {QPoint(0, 0), QPoint(13, 7), QPoint(0, 30)}) {
            view.HorzScrollBar().SetPosition(scroll.x());
            view.VertScrollBar().SetPosition(scroll.y());
            // Scrolling moves the frame on the screen, never its origin,
            // also where a view pixel covers several picture pixels.
            EXPECT_EQ(Origin(), QPoint(37, 51)) << zoom;
            EXPECT_EQ(view.Frame()->pos() + Scroll(),
                      QPoint(int(std::floor(37 * zoom)), int(std::floor(51 * zoom))))
                << zoom;
            EXPECT_EQ(view.Frame()->width(), int(std::floor(32 * zoom))) << zoom;
        }
    }
    // A frame moved on the screen by someone else has its new origin.
    view.ZoomTo(1.0, view.Centre());
    view.HorzScrollBar().SetPosition(10);
    view.Frame()->SetLeft(100);
    EXPECT_EQ(view.FrameX(), 110);
    view.ZoomTo(0.5, view.Centre());
    EXPECT_EQ(view.FrameX(), 110);
}

TEST_F(PictureViewTest, MovesGoByPicturePixelsUnheldAndOverflowKeepsTheFirstAxis)
{
    view.ZoomTo(0.25, view.Centre());
    view.SetFrameX(5);
    view.SetFrameY(6);
    view.MoveFrameBy(-7, 1);
    EXPECT_EQ(Origin(), QPoint(-2, 7));
    view.MoveFrameHome();
    EXPECT_EQ(Origin(), QPoint(0, 0));
    view.SetFrameX(INT32_MAX);
    EXPECT_THROW(view.MoveFrameBy(1, 0), EIntOverflow);
    view.SetFrameY(-10);
    EXPECT_THROW(view.MoveFrameBy(-1, INT32_MIN), EIntOverflow);
    EXPECT_EQ(Origin(), QPoint(INT32_MAX - 1, -10));
}

TEST_F(PictureViewTest, FitFollowsTheViewsSizeAndALevelLeavesIt)
{
    view.ZoomToFit();
    for (QSize size : {QSize(329, 257), QSize(900, 500), QSize(500, 900), QSize(2000, 1600)}) {
        view.resize(size);
        const QSize area = view.maximumViewportSize();
        EXPECT_DOUBLE_EQ(view.Zoom(), std::min({area.width() / 1000.0, area.height() / 800.0, 8.0}))
            << size.width();
        EXPECT_TRUE(view.Fitting());
    }
    view.ZoomTo(2.0, view.Centre());
    view.resize(400, 300);
    EXPECT_EQ(view.Zoom(), 2.0);
    EXPECT_FALSE(view.Fitting());
}

}  // namespace
