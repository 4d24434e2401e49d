// Shows a progress bar's state (TProgressBar) in a Qt progress bar widget.
// The widget follows at most once per interval: the decoder moves the bar a
// hundred times a pass, and painting the styled widget each time would cost
// more than decoding a small picture. The latest state is always shown
// within one interval.
#pragma once

#include "platform/GuiOnly.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>

class QProgressBar;
class TProgressBar;

class TProgressView : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 15;
    // Milliseconds from any fixed start: what tells whether an interval has
    // passed since the last paint. A test gives one it moves itself.
    using TClock = std::function<int64_t()>;

    // Shows the bar's state at once and follows it from then on. A child of
    // the widget, so it ends with it; the bar may end first. Without a
    // clock, the system's steady one.
    TProgressView(TProgressBar& bar, QProgressBar& widget, int intervalMs = DefaultIntervalMs,
                  TClock clock = {});

private:
    void BarChanged();
    void Show();

    QPointer<TProgressBar> bar_;
    QProgressBar& widget_;
    QTimer pending_;  // runs while a change waits to be shown
    TClock clock_;
    int64_t shownAt_ = 0;
};
