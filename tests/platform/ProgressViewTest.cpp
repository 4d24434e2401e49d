// The progress bar's widget follows the bar, painted at most once per
// interval, and always ends on the bar's last state. The view's clock is
// the test's: it moves only when the test moves it, so what passes within an
// interval does not depend on the machine's speed.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "WindowTest.h"
#include "platform/ProgressBar.h"
#include "platform/ProgressView.h"

namespace {

constexpr int IntervalMs = 50;

class ProgressViewTest : public ::testing::Test {
protected:
    // A view of the bar in the widget, on the test's clock.
    void View(TProgressBar& of, QProgressBar& in)
    {
        new TProgressView(of, in, IntervalMs, [this] { return now; });
    }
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
    // The waiting paint, which its timer brings.
    bool CatchesUp(int min, int max, int position)
    {
        return QTest::qWaitFor([&] { return Shows(min, max, position); }, window_test::WaitMs);
    }
    // Runs the message loop until a timer started now, of twice the
    // interval, has fired: a paint waiting for the interval came before it.
    static void WaitPastAnInterval()
    {
        bool past = false;
        QTimer::singleShot(2 * IntervalMs, [&] { past = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return past; }, window_test::WaitMs));
    }

    int64_t now = 1000;
    QProgressBar widget;
    TProgressBar bar;

private:
    int repaints_ = 0;
};

TEST_F(ProgressViewTest, ShowsTheBarAtOnceWithItsRangeKeptInOrder)
{
    bar.SetMin(10);
    bar.SetMax(5);  // below the minimum: the widget's range stays in order
    View(bar, widget);
    EXPECT_TRUE(Shows(10, 10, 10));
}

TEST_F(ProgressViewTest, ABurstOfChangesIsPaintedOnceAfterTheIntervalOnTheLastState)
{
    View(bar, widget);
    CountRepaints();
    bar.SetMax(300);
    for (int position = 1; position <= 300; ++position)
        bar.SetPosition(position);
    // Within the interval of the last paint nothing is painted at once.
    EXPECT_EQ(Repaints(), 0);
    EXPECT_TRUE(CatchesUp(0, 300, 300));
    bar.SetPosition(0);
    EXPECT_TRUE(CatchesUp(0, 300, 0));
}

TEST_F(ProgressViewTest, AChangeAfterAQuietIntervalIsShownAtOnce)
{
    View(bar, widget);
    now += IntervalMs - 1;
    bar.SetPosition(41);
    EXPECT_TRUE(Shows(0, 100, 0)) << "within the interval";
    EXPECT_TRUE(CatchesUp(0, 100, 41));
    now += IntervalMs;
    bar.SetPosition(42);
    EXPECT_TRUE(Shows(0, 100, 42));
}

TEST_F(ProgressViewTest, EitherSideMayEndFirst)
{
    {
        auto shortLived = std::make_unique<TProgressBar>();
        View(*shortLived, widget);
        shortLived->SetPosition(30);  // waits for the interval
        shortLived.reset();
        // The waiting paint finds no bar (the sanitizer build would see a
        // read of the ended one).
        WaitPastAnInterval();
    }
    {
        auto shortLived = std::make_unique<QProgressBar>();
        View(bar, *shortLived);
        bar.SetPosition(30);
        shortLived.reset();
        bar.SetPosition(40);
        WaitPastAnInterval();
    }
}

}  // namespace
