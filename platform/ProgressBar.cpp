/*
 * Passes each state change on as a Qt signal carrying the values just set.
 */
#include "platform/ProgressBar.h"

TProgressBar::TProgressBar(TComponent* owner) : TProgressState(owner)
{
}

void TProgressBar::StateChanged()
{
    emit Changed(Min(), Max(), Position());
}
