/*
 * Copies a bar's state into a widget at a limited rate: a change is shown at once when the
 * interval has passed since the last showing, otherwise a single-shot timer shows it later.
 */
#include "platform/ProgressView.h"

#include <QProgressBar>
#include <algorithm>

#include "platform/ProgressBar.h"

TProgressView::TProgressView(TProgressBar& bar, QProgressBar& widget, int intervalMs)
    : QObject(&widget), bar_(&bar), widget_(widget)
{
    pending_.setSingleShot(true);
    pending_.setInterval(intervalMs);
    connect(&pending_, &QTimer::timeout, this, &TProgressView::Show);
    connect(&bar, &TProgressBar::Changed, this, &TProgressView::BarChanged);
    Show();
}

void TProgressView::BarChanged()
{
    // The waiting Show reads the bar when it runs, so it picks up this change too.
    if (pending_.isActive())
        return;
    if (sinceShown_.elapsed() >= pending_.interval())
        Show();
    else
        pending_.start();
}

void TProgressView::Show()
{
    // Null once the bar has been destroyed; the widget then keeps its last state.
    if (bar_) {
        // The widget wants its maximum at or above its minimum.
        widget_.setRange(bar_->Min(), std::max(bar_->Min(), bar_->Max()));
        widget_.setValue(bar_->Position());
    }
    sinceShown_.start();
}
