#include <gtest/gtest.h>

#include <QWidget>

#include "WindowTest.h"
#include "platform/ScrollBox.h"

namespace {

class ScrollBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.resize(120, 100);
        picture = new QWidget(box.Contents());
        picture->setGeometry(0, 0, 200, 80);
        frame = new QWidget(box.Contents());
        frame->setGeometry(10, 10, 20, 20);
        box.show();
    }
    int ViewWidth() const { return box.Contents()->width(); }
    int ViewHeight() const { return box.Contents()->height(); }

    TScrollBox box;
    QWidget* picture = nullptr;
    QWidget* frame = nullptr;
};

TEST_F(ScrollBoxTest, RangeReachesRightAndBottomEdgesOfVisibleChildren)
{
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 200 - ViewWidth());
    EXPECT_EQ(box.VertScrollBar().Maximum(), std::max(0, 80 - ViewHeight()));

    // Follows a child that moves past the edge, and one that grows.
    frame->move(250, 10);
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 270 - ViewWidth());
    frame->resize(20, 150);
    EXPECT_EQ(box.VertScrollBar().Maximum(), 160 - ViewHeight());

    // Positions left of or above the origin do not extend it.
    frame->setGeometry(-300, -300, 20, 20);
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 200 - ViewWidth());
    EXPECT_EQ(box.VertScrollBar().Maximum(), std::max(0, 80 - ViewHeight()));

    // A hidden child does not count.
    picture->hide();
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 0);
}

TEST_F(ScrollBoxTest, ScrollingMovesEveryChildTogether)
{
    box.HorzScrollBar().SetPosition(30);
    EXPECT_EQ(box.HorzScrollBar().Position(), 30);
    EXPECT_EQ(picture->pos(), QPoint(-30, 0));
    EXPECT_EQ(frame->pos(), QPoint(-20, 10));
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 200 - ViewWidth());

    // A child moved while scrolled extends the range in content terms:
    // viewport 200 is content 230.
    frame->move(200, 10);
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 250 - ViewWidth());
    EXPECT_EQ(box.HorzScrollBar().Position(), 30);
}

TEST_F(ScrollBoxTest, ShrinkingRangeScrollsBackWithTheChildren)
{
    box.HorzScrollBar().SetPosition(box.HorzScrollBar().Maximum());
    const int h = box.HorzScrollBar().Position();
    ASSERT_GT(h, 0);
    picture->resize(50, 50);
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 0);
    EXPECT_EQ(box.HorzScrollBar().Position(), 0);
    // Content positions are kept: everything moved back by h.
    EXPECT_EQ(picture->pos(), QPoint(0, 0));
    EXPECT_EQ(frame->pos(), QPoint(10, 10));
}

TEST_F(ScrollBoxTest, ScrollBarsAppearOnlyWhenNeeded)
{
    picture->resize(50, 50);
    EXPECT_EQ(box.HorzScrollBar().Maximum(), 0);
    EXPECT_EQ(box.VertScrollBar().Maximum(), 0);
    EXPECT_EQ(ViewWidth(), box.width() - 2 * box.frameWidth());
}

}  // namespace
