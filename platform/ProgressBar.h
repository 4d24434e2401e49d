// The progress bar's state as a component. The window shows it with a Qt
// widget; the decoder and the export drive it without needing one.
#pragma once

#include <QObject>

#include "platform/Component.h"

class TProgressBar : public QObject, public TComponent {
    Q_OBJECT
public:
    explicit TProgressBar(TComponent* owner = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Position is kept within Min..Max, as a native progress bar does.
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);

signals:
    // After every setter call, with the values it left.
    void Changed(int min, int max, int position);

private:
    void Clamp();
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};
