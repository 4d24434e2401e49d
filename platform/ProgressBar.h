// The progress bar's state as a component (engine/ProgressState.h) with
// the signal that the window's widget follows. The decoder and the export
// drive it without needing a widget.
#pragma once

#include <QObject>

#include "engine/ProgressState.h"

class TProgressBar : public QObject, public TProgressState {
    Q_OBJECT
public:
    explicit TProgressBar(TComponent* owner = nullptr);

signals:
    // After every setter call, with the values it left.
    void Changed(int min, int max, int position);

protected:
    void StateChanged() override;
};
