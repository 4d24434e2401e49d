/*
 * Setters store the value as given, then share one step that bounds the position and notifies.
 */
#include "engine/ProgressState.h"

#include <algorithm>

TProgressState::TProgressState(TComponent* owner) : TComponent(owner)
{
}

void TProgressState::Clamp()
{
    // std::clamp needs ordered bounds; min 5 with max 3 gives position 5.
    position_ = std::clamp(position_, min_, std::max(min_, max_));
    StateChanged();
}

void TProgressState::SetMin(int value)
{
    min_ = value;
    Clamp();
}

void TProgressState::SetMax(int value)
{
    max_ = value;
    Clamp();
}

void TProgressState::SetPosition(int value)
{
    position_ = value;
    Clamp();
}
