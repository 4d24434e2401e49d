#include "platform/Form.h"

#include <QEvent>
#include <QWindow>

TForm::TForm(QWidget* parent) : QWidget(parent)
{
}

void TForm::SetOuterBounds(int left, int top, int width, int height)
{
    outer_ = QRect(left, top, width, height);
    framed_ = false;
    // For a window, move() places the frame's top-left corner.
    move(left, top);
    resize(width, height);
    FitClientToFrame();
}

void TForm::FitClientToFrame()
{
    // Once only: later changes of the frame (a maximised window) or of the
    // size (the user's) are left alone.
    if (framed_ || outer_.isNull() || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    framed_ = true;
    resize(outer_.width() - frame.left() - frame.right(), outer_.height() - frame.top() - frame.bottom());
}

bool TForm::event(QEvent* event)
{
    // The frame becomes known once the window manager has framed the
    // window, which is after it was shown.
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::WindowActivate:
            FitClientToFrame();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}
