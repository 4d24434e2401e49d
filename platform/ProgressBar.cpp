#include "platform/ProgressBar.h"

#include <algorithm>

TProgressBar::TProgressBar(TComponent* owner) : TComponent(owner)
{
}

void TProgressBar::Clamp()
{
    position_ = std::clamp(position_, min_, std::max(min_, max_));
    emit Changed(min_, max_, position_);
}

void TProgressBar::SetMin(int value)
{
    min_ = value;
    Clamp();
}

void TProgressBar::SetMax(int value)
{
    max_ = value;
    Clamp();
}

void TProgressBar::SetPosition(int value)
{
    position_ = value;
    Clamp();
}
