// A progress bar's state as a component, without Qt: what the decoder and
// the export drive. TProgressBar (platform/ProgressBar.h) is this state
// with the signal that the window's widget follows.
#pragma once

#include "engine/Component.h"

class TProgressState : public TComponent {
public:
    explicit TProgressState(TComponent* owner = nullptr);

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Position is kept within Min..Max, as a native progress bar does.
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);

protected:
    // After every setter call, with the values it left.
    virtual void StateChanged() {}

private:
    void Clamp();
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};
