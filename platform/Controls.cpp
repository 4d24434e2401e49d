/*
 * Translates Qt mouse events into the button and shift values that handlers take, and decides
 * which events a control gets. Receives carries captured_ from one event to the next, so it has to
 * see the control's events in order, including those it turns down.
 */
#include "platform/Controls.h"

#include <QMouseEvent>
#include <QWidget>

std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
        case Qt::LeftButton:
            return TMouseButton::mbLeft;
        case Qt::RightButton:
            return TMouseButton::mbRight;
        case Qt::MiddleButton:
            return TMouseButton::mbMiddle;
        default:
            return std::nullopt;
    }
}

TShiftState ShiftStateOf(const QMouseEvent& event)
{
    TShiftState s = 0;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // On a release Qt has already taken the button out of buttons(), so a left press reports
    // ssLeft and its release does not.
    const Qt::MouseButtons buttons = event.buttons();
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    if (event.type() == QEvent::MouseButtonDblClick)
        s |= ssDouble;
    return s;
}

bool TMouseCapture::Receives(const QWidget& control, const QMouseEvent& event)
{
    const bool leftEvent = event.button() == Qt::LeftButton;
    const QEvent::Type type = event.type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool release = type == QEvent::MouseButtonRelease;
    // The capture ends with the left button, also when its release went
    // elsewhere (a modal box took the pointer meanwhile).
    if (!(event.buttons() & Qt::LeftButton) && !(release && leftEvent))
        captured_ = false;
    // Over the part of the control that shows: its parents clip it.
    const bool over = control.visibleRegion().contains(event.position().toPoint());
    // Settled before captured_ is cleared below, so the release that ends a left drag still
    // arrives from outside the control. A right button dragged outside is dropped, as it never
    // sets captured_.
    const bool receives = captured_ || over;
    if (press && leftEvent && receives)
        captured_ = true;
    if (release && leftEvent)
        captured_ = false;
    return receives;
}
