// Shows a progress bar's state (TProgressBar) in a Qt progress bar widget.
// The widget follows at most once per interval: the decoder moves the bar a
// hundred times a pass, and painting the styled widget each time would cost
// more than decoding a small picture. The latest state is always shown
// within one interval.
#pragma once

#include "platform/GuiOnly.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QProgressBar;
class TProgressBar;

class TProgressView : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 15;

    // Shows the bar's state at once and follows it from then on. A child of
    // the widget, so it ends with it; the bar may end first.
    TProgressView(TProgressBar& bar, QProgressBar& widget, int intervalMs = DefaultIntervalMs);

private:
    void BarChanged();
    void Show();

    QPointer<TProgressBar> bar_;
    QProgressBar& widget_;
    QTimer pending_;  // runs while a change waits to be shown
    QElapsedTimer sinceShown_;
};
