// What the controls hand to their event handlers: the sender first, then the
// mouse button, the modifier state and the position relative to the control.
#pragma once

#include "platform/GuiOnly.h"

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Application.h"

class QObject;
class QMouseEvent;
class QWidget;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys and the mouse buttons held, as bit flags.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
    ssDouble = 1u << 6,
};
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(QObject* sender)>;
using TMouseEvent =
    std::function<void(QObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, TShiftState shift, int32_t x, int32_t y)>;

// The button that pressed or released, when it is one that controls report
// (left, right, middle).
std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button);
TShiftState ShiftStateOf(const QMouseEvent& event);

// Which mouse events reach a control that keeps the pointer the platform's
// way: a left press on it keeps the pointer until the left button is
// released, so moves and the release come to it wherever the pointer goes.
// Any other button keeps nothing: the control gets the events only while the
// pointer is over it. Qt grabs the pointer for every button from the press
// to the last release, so the events that the grab brings from elsewhere
// are filtered here.
class TMouseCapture {
public:
    // For every press, double click, move and release that Qt gives the
    // control; true when the control receives it.
    bool Receives(const QWidget& control, const QMouseEvent& event);

private:
    bool captured_ = false;
};

// Runs one event handler for the control code that Qt calls. An exception
// the handler lets out goes to the default error report and the program goes
// on; Qt's own code never sees it.
template <class Handler>
void Dispatch(Handler&& handler)
{
    try {
        handler();
    } catch (...) {
        Application().HandleException();
    }
}
