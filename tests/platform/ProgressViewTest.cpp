// The progress bar's widget follows the bar, painted at most once per
// interval, and always ends on the bar's last state.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <memory>

#include "platform/ProgressBar.h"
#include "platform/ProgressView.h"

namespace {

constexpr int IntervalMs = 50;

class ProgressViewTest : public ::testing::Test {
protected:
    // How often the widget took a new value.
    int Repaints() const { return repaints_; }
    void CountRepaints()
    {
        QObject::connect(&widget, &QProgressBar::valueChanged, [this] { ++repaints_; });
    }
    bool Shows(int min, int max, int position) const
    {
        return widget.minimum() == min && widget.maximum() == max && widget.value() == position;
    }
    bool CatchesUp(int min, int max, int position)
    {
        return QTest::qWaitFor([&] { return Shows(min, max, position); }, 2000);
    }

    QProgressBar widget;
    TProgressBar bar;

private:
    int repaints_ = 0;
};

TEST_F(ProgressViewTest, ShowsTheBarAtOnceWithItsRangeKeptInOrder)
{
    bar.SetMin(10);
    bar.SetMax(5);  // below the minimum: the widget's range stays in order
    new TProgressView(bar, widget, IntervalMs);
    EXPECT_TRUE(Shows(10, 10, 10));
}

TEST_F(ProgressViewTest, ABurstOfChangesIsPaintedSeldomAndEndsOnTheLastState)
{
    new TProgressView(bar, widget, IntervalMs);
    CountRepaints();
    bar.SetMax(300);
    for (int position = 1; position <= 300; ++position)
        bar.SetPosition(position);
    // Within an interval of the last paint nothing is painted at once; a
    // slow machine may let an interval pass here and there.
    EXPECT_LT(Repaints(), 5);
    EXPECT_TRUE(CatchesUp(0, 300, 300));
    bar.SetPosition(0);
    EXPECT_TRUE(CatchesUp(0, 300, 0));
}

TEST_F(ProgressViewTest, AChangeAfterAQuietIntervalIsShownAtOnce)
{
    new TProgressView(bar, widget, IntervalMs);
    QTest::qWait(IntervalMs + 10);
    bar.SetPosition(42);
    EXPECT_TRUE(Shows(0, 100, 42));
}

TEST_F(ProgressViewTest, EitherSideMayEndFirst)
{
    {
        auto shortLived = std::make_unique<TProgressBar>();
        new TProgressView(*shortLived, widget, IntervalMs);
        shortLived->SetPosition(30);  // waits for the interval
        shortLived.reset();
        // The waiting paint finds no bar (the sanitizer build would see a
        // read of the ended one).
        QTest::qWait(2 * IntervalMs);
    }
    {
        auto shortLived = std::make_unique<QProgressBar>();
        new TProgressView(bar, *shortLived, IntervalMs);
        bar.SetPosition(30);
        shortLived.reset();
        bar.SetPosition(40);
        QTest::qWait(2 * IntervalMs);
    }
}

}  // namespace
