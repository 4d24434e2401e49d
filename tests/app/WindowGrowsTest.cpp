// The window on a larger screen: the view takes the room, the control
// groups keep their distances, 画面に合わせる follows the size, 全体 shows
// what it covers, and the keys move the frame.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <iterator>

#include "WindowFixture.h"
#include "WindowTest.h"
#include "app/MainWindow.h"
#include "app/PictureView.h"
#include "platform/Image.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"

namespace {

using window_test::Click;

class WindowGrowsTest : public TWindowFixture {
protected:
    QPoint Origin() { return {form.FrameOriginX(), form.FrameOriginY()}; }
    void PickZoom(double level)
    {
        const auto* found = std::find(std::begin(ZoomLevels), std::end(ZoomLevels), level);
        ASSERT_NE(found, std::end(ZoomLevels));
        form.ZoomBox->setCurrentIndex(int(found - std::begin(ZoomLevels)) + 1);
    }
};

TEST_F(WindowGrowsTest, TheViewTakesTheRoomAndTheGroupsKeepTheirDistances)
{
    auto* progress = form.findChild<QProgressBar*>("ProgressBar1");
    // The offscreen window's client area is its outer size less a thin
    // frame; the rows give how much larger than at the start it is asked
    // to be. The start places are MainWindowTest's table.
    const QSize start = form.size();
    const struct {
        QSize grow;
        QSize grown;  // what the window takes
        QRect view, load, zoom, whole, progress, title, preview;
    } cases[] = {
        {{130, 170},
         {130, 170},
         {8, 8, 459, 427},
         {490, 16, 81, 33},
         {578, 144, 110, 20},
         {594, 256, 81, 33},
         {16, 450, 443, 17},
         {80, 482, 169, 20},
         {360, 514, 81, 33}},
        // A 1920 x 1080 screen's worth.
        {{1350, 650},
         {1350, 650},
         {8, 8, 1679, 907},
         {1710, 16, 81, 33},
         {1798, 144, 110, 20},
         {1814, 256, 81, 33},
         {16, 930, 1663, 17},
         {80, 962, 169, 20},
         {360, 994, 81, 33}},
        // Never smaller than at the start.
        {{-170, -130},
         {0, 0},
         {8, 8, 329, 257},
         {360, 16, 81, 33},
         {448, 144, 110, 20},
         {464, 256, 81, 33},
         {16, 280, 313, 17},
         {80, 312, 169, 20},
         {360, 344, 81, 33}},
        {{330, -230},
         {330, 0},
         {8, 8, 659, 257},
         {690, 16, 81, 33},
         {778, 144, 110, 20},
         {794, 256, 81, 33},
         {16, 280, 643, 17},
         {80, 312, 169, 20},
         {360, 344, 81, 33}},
    };
    for (const auto& c : cases) {
        form.resize(start + c.grow);
        const int row = c.grow.width();
        EXPECT_EQ(form.size(), start + c.grown) << row;
        EXPECT_EQ(form.ScrollBox1->geometry(), c.view) << row;
        EXPECT_EQ(form.Button1->geometry(), c.load) << row;
        EXPECT_EQ(form.ZoomBox->geometry(), c.zoom) << row;
        EXPECT_EQ(form.WholePictureButton->geometry(), c.whole) << row;
        EXPECT_EQ(progress->geometry(), c.progress) << row;
        EXPECT_EQ(form.Edit2->geometry(), c.title) << row;
        EXPECT_EQ(form.PreviewButton->geometry(), c.preview) << row;
        // The rest of each group moves with it.
        EXPECT_EQ(form.Button3->geometry(), c.load.translated(0, 80)) << row;
        EXPECT_EQ(form.CopyPageButton->geometry(), c.preview.adjusted(-104, 0, -88, 0)) << row;
        const QPoint right(c.grown.width(), 0);
        EXPECT_EQ(form.PhraseEdit->geometry(), QRect(464, 312, 89, 20).translated(right)) << row;
        EXPECT_EQ(form.PhraseLabel->pos(), QPoint(464, 296) + right) << row;
        EXPECT_EQ(form.AboutButton->geometry(), QRect(528, 16, 25, 25).translated(right)) << row;
        EXPECT_EQ(form.SavePictureButton->geometry(), QRect(464, 56, 81, 33).translated(right)) << row;
        EXPECT_EQ(form.PictureScaleEdit->geometry(), QRect(464, 100, 41, 21).translated(right)) << row;
        // 見た目の色 and 上限 KB keep their corner: right and down with the
        // growth.
        const QPoint corner(c.grown.width(), c.grown.height());
        EXPECT_EQ(form.LookAlikeBox->pos(), QPoint(452, 344) + corner) << row;
        EXPECT_EQ(form.MaxBytesEdit->geometry(), QRect(452, 368, 57, 21).translated(corner)) << row;
        EXPECT_EQ(form.MaxBytesLabel->pos(), QPoint(512, 372) + corner) << row;
    }
    // Back at the start size, everything is where it started.
    form.resize(start);
    EXPECT_EQ(form.Shape2->geometry(), QRect(384, 264, 25, 25));
    EXPECT_EQ(form.SquareCellsBox->pos(), QPoint(16, 344));
}

TEST_F(WindowGrowsTest, AtFitTheZoomFollowsTheSizeAndAtOtherZoomsTheViewShowsMore)
{
    ShowPlain(1200, 900);
    form.ZoomBox->setCurrentIndex(0);
    const QSize start = form.size();
    for (QSize grow : {QSize(0, 0), QSize(430, 270), QSize(1350, 650), QSize(0, 0)}) {
        form.resize(start + grow);
        const int size = grow.width();
        const QSize view = form.ScrollBox1->maximumViewportSize();
        EXPECT_DOUBLE_EQ(form.Zoom(), std::min(view.width() / 1200.0, view.height() / 900.0)) << size;
        EXPECT_EQ(form.ZoomBox->currentIndex(), 0);
    }
    // At 1 the zoom stays and the view shows more of the picture.
    form.ZoomBox->setCurrentIndex(5);
    ASSERT_EQ(form.Zoom(), 1.0);
    form.resize(1000, 730);
    EXPECT_EQ(form.Zoom(), 1.0);
    EXPECT_EQ(form.Image1->size(), QSize(1200, 900));
    EXPECT_GT(Viewport()->width(), 600);
    EXPECT_GT(Viewport()->height(), 500);
}

TEST_F(WindowGrowsTest, WholePictureSwitchesToFitWithThePictureAndTheFrameInSight)
{
    const struct {
        int w, h, n;
        QPoint origin;
    } cases[] = {{640, 640, 32, {0, 0}},
                 {700, 400, 32, {158, 8}},
                 {300, 650, 40, {10, 185}},
                 {6000, 4000, 32, {1000, 0}}};
    for (const auto& c : cases) {
        TForm1 window;
        window_test::ShowActive(&window);
        window.ZoomBox->setCurrentIndex(7);  // 4
        window.SpinEdit1->SetValue(c.n);
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetSize(c.w, c.h, clWhite);
        window.Image1->Picture().SetGraphic(std::move(bitmap));
        Click(window.WholePictureButton, {40, 16});
        EXPECT_EQ(window.ZoomBox->currentIndex(), 0) << c.w;
        EXPECT_TRUE(window.ScrollBox1->Fitting()) << c.w;
        EXPECT_EQ(QPoint(window.FrameOriginX(), window.FrameOriginY()), c.origin) << c.w;
        const QRect visible = window.ScrollBox1->Contents()->rect();
        EXPECT_TRUE(visible.contains(window.Shape1->geometry())) << c.w;
        EXPECT_TRUE(visible.contains(window.Image1->geometry())) << c.w;
        // The user can zoom back in as before.
        const double fit = window.Zoom();
        QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_GT(window.Zoom(), fit) << c.w;
        EXPECT_FALSE(window.ScrollBox1->Fitting()) << c.w;
        EXPECT_NE(window.ZoomBox->currentIndex(), 0) << c.w;
    }
    // Without a picture 全体 keeps the zoom, as before.
    form.ZoomBox->setCurrentIndex(6);  // 2
    Click(form.WholePictureButton, {40, 16});
    EXPECT_EQ(form.Zoom(), 2.0);
    EXPECT_EQ(form.ZoomBox->currentText(), QStringLiteral("2"));
    EXPECT_EQ(form.PixelsPerCellEdit->Value(), 8);
}

TEST_F(WindowGrowsTest, KeysInTheViewMoveTheFrameAsADragDoes)
{
    ShowPlain(600, 500);
    const struct {
        double zoom;
        int k;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPoint origin;  // from (60, 60)
    } cases[] = {
        {1, 1, Qt::Key_Right, Qt::NoModifier, {61, 60}},
        {1, 1, Qt::Key_Left, Qt::NoModifier, {59, 60}},
        {1, 1, Qt::Key_Up, Qt::NoModifier, {60, 59}},
        {1, 1, Qt::Key_Down, Qt::NoModifier, {60, 61}},
        {1, 3, Qt::Key_Right, Qt::ShiftModifier, {63, 60}},
        {1, 3, Qt::Key_Up, Qt::ShiftModifier, {60, 57}},
        {1, 7, Qt::Key_Left, Qt::ShiftModifier, {53, 60}},
        {1, 1, Qt::Key_Home, Qt::NoModifier, {0, 0}},
        // One picture pixel at every zoom.
        {4, 1, Qt::Key_Right, Qt::NoModifier, {61, 60}},
        {0.25, 1, Qt::Key_Down, Qt::NoModifier, {60, 61}},
        {0.25, 5, Qt::Key_Down, Qt::ShiftModifier, {60, 65}},
        {0.5, 1, Qt::Key_Home, Qt::NoModifier, {0, 0}},
    };
    for (const auto& c : cases) {
        form.ZoomBox->setCurrentIndex(5);
        form.PixelsPerCellEdit->SetValue(c.k);
        ScrollTo(0, 0);
        form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, 60, 60);
        PickZoom(c.zoom);
        ASSERT_EQ(form.Zoom(), c.zoom);
        // A click on the picture away from the frame gives the view the keys
        // (and puts the frame there; put it back).
        Click(Viewport(), {Viewport()->width() - 5, Viewport()->height() - 5});
        EXPECT_EQ(QApplication::focusWidget(), form.ScrollBox1) << c.key;
        form.ScrollBox1->SetFrameX(60);
        form.ScrollBox1->SetFrameY(60);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(Origin(), c.origin) << c.key << " at " << c.zoom << ", K " << c.k;
    }

    // The same page as a click on that pixel gives.
    form.ZoomBox->setCurrentIndex(5);
    form.PixelsPerCellEdit->SetValue(1);
    form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, 70, 71);
    const std::string clicked = ExportToFile();
    form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, 69, 70);
    form.ScrollBox1->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.ScrollBox1, Qt::Key_Right);
    QTest::keyClick(form.ScrollBox1, Qt::Key_Down);
    EXPECT_EQ(ExportToFile(), clicked);

    // In a text field the arrows are the field's.
    form.Edit2->setFocus();
    QTest::keyClick(form.Edit2, Qt::Key_Right);
    QTest::keyClick(form.Edit2, Qt::Key_Home);
    EXPECT_EQ(Origin(), QPoint(70, 71));
}

// The view follows the frame that a key, Home or a drag moves out of
// sight: the keys scroll by as little as shows it, a drag past the view's
// edge scrolls by a quarter of how far the pointer is beyond it, at once
// and then at each step of its pace (the test takes the steps), up to the
// picture's edge, the frame under the pointer.
TEST_F(WindowGrowsTest, TheViewFollowsTheFrameThatAKeyHomeOrADragMovesOutOfSight)
{
    ShowPlain(1200, 900);
    const auto frameInSight = [this] { return Viewport()->rect().contains(form.Shape1->geometry()); };
    // Home at zoom 8, the view scrolled far from the picture's corner.
    PickZoom(8);
    ScrollTo(2000, 1500);
    form.ScrollBox1->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.ScrollBox1, Qt::Key_Home);
    EXPECT_EQ(Origin(), QPoint(0, 0));
    EXPECT_EQ(QPoint(HorzPosition(), VertPosition()), QPoint(0, 0));

    // An arrow past the right edge, Shift+arrow past the bottom: the least
    // scroll that shows the frame whole.
    PickZoom(1);
    ScrollTo(0, 0);
    const int right = Viewport()->width() - form.Shape1->width();
    form.ScrollBox1->SetFrameX(right);
    form.ScrollBox1->SetFrameY(10);
    ASSERT_TRUE(frameInSight());
    form.ScrollBox1->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.ScrollBox1, Qt::Key_Right);
    EXPECT_EQ(Origin(), QPoint(right + 1, 10));
    EXPECT_EQ(HorzPosition(), 1);
    EXPECT_TRUE(frameInSight());
    form.ScrollBox1->SetFrameY(Viewport()->height() - form.Shape1->height());
    form.PixelsPerCellEdit->SetValue(3);
    form.ScrollBox1->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form.ScrollBox1, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(VertPosition(), 3 + form.Shape1->height() - 32);
    EXPECT_TRUE(frameInSight());
    form.PixelsPerCellEdit->SetValue(1);

    // A drag past the right edge.
    ScrollTo(0, 0);
    form.ScrollBox1->SetFrameX(100);
    form.ScrollBox1->SetFrameY(50);
    const QPoint grab(10, 10);
    window_test::Press(form.Shape1, grab);
    const QPoint beyond(Viewport()->width() - 1 + 40, 60);  // 40 past the edge
    window_test::Move(Viewport(), beyond);
    EXPECT_EQ(HorzPosition(), 10);
    EXPECT_EQ(form.Shape1->geometry().topLeft() + grab, beyond);
    EXPECT_EQ(Origin(), beyond - grab + QPoint(10, 0));
    // The pointer resting there: each step scrolls as far again, up to
    // where the picture's right edge meets the view's.
    form.ScrollBox1->AutoScrollStep();
    EXPECT_EQ(HorzPosition(), 20);
    EXPECT_EQ(form.Shape1->geometry().topLeft() + grab, beyond);
    EXPECT_EQ(Origin(), beyond - grab + QPoint(20, 0));
    const int last = 1200 - Viewport()->width();
    for (int k = 0; k < 200; ++k)
        form.ScrollBox1->AutoScrollStep();
    EXPECT_EQ(HorzPosition(), last);
    EXPECT_EQ(Origin(), beyond - grab + QPoint(last, 0));
    // Back inside, and after the release, the steps do nothing.
    window_test::Move(Viewport(), {200, 60});
    form.ScrollBox1->AutoScrollStep();
    EXPECT_EQ(HorzPosition(), last);
    window_test::Release(Viewport(), {200, 60});
    EXPECT_EQ(Origin(), QPoint(200 + last, 60) - grab);
    form.ScrollBox1->AutoScrollStep();
    EXPECT_EQ(HorzPosition(), last);
    EXPECT_TRUE(ui.reports.empty());
}

}  // namespace
