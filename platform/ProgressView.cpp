/*
 * Carries the bar's state to the widget by one of two routes, straight from the bar's signal or
 * later from the single-shot timer; both end in Show, which reads the bar afresh and restarts the
 * interval.
 */
#include "platform/ProgressView.h"

#include <QProgressBar>
#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/ProgressBar.h"

TProgressView::TProgressView(TProgressBar& bar, QProgressBar& widget, int intervalMs, TClock clock)
    : QObject(&widget), bar_(&bar), widget_(widget), clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] {
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
    pending_.setSingleShot(true);
    pending_.setInterval(intervalMs);
    connect(&pending_, &QTimer::timeout, this, &TProgressView::Show);
    connect(&bar, &TProgressBar::Changed, this, &TProgressView::BarChanged);
    Show();
}

void TProgressView::BarChanged()
{
    if (pending_.isActive())
        return;
    // With an interval of 15, a change 20 ms after the last paint shows at once, while one 5 ms
    // after it waits the timer's full 15 ms.
    if (clock_() - shownAt_ >= pending_.interval())
        Show();
    else
        pending_.start();
}

void TProgressView::Show()
{
    if (bar_) {
        // The widget wants its maximum at or above its minimum.
        widget_.setRange(bar_->Min(), std::max(bar_->Min(), bar_->Max()));
        widget_.setValue(bar_->Position());
    }
    shownAt_ = clock_();
}
