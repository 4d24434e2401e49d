// What the controls hand to their event handlers: the sender first, then the
// mouse button, the modifier state and the position relative to the control.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/Application.h"

class QObject;
class QMouseEvent;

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
