#include "platform/Form.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWindow>

TForm::TForm(QWidget* parent) : QWidget(parent)
{
}

void TForm::SetOuterBounds(int left, int top, int width, int height)
{
    outer_ = QRect(left, top, width, height);
    framed_ = false;
    // Until the frame is known, the outer size is the least one; without a
    // frame (no window manager) it stays so.
    setMinimumSize(width, height);
    // For a window, move() places the frame's top-left corner.
    move(left, top);
    resize(width, height);
    FitClientToFrame();
}

void TForm::SetClientBounds(const QRect& bounds)
{
    client_ = bounds;
    // Until the frame is known the least size is the outer one, larger than
    // the client size that a run with a frame saved. A window that starts
    // maximised keeps the size it is given here as its normal size, to come
    // back to when it is un-maximised: it must be the saved one, not the
    // outer one. The frame, once known, sets the least size again; no frame
    // takes more than kMostFrame of either side.
    if (!framed_ && !outer_.isNull()) {
        constexpr int kMostFrame = 100;
        const QSize floor = outer_.size() - QSize(kMostFrame, kMostFrame);
        setMinimumSize(minimumSize().boundedTo(bounds.size().expandedTo(floor)));
    }
    setGeometry(bounds);
    normal_ = geometry();
}

QRect TForm::NormalBounds() const
{
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return geometry();
    // Qt forgets it for a window maximised before it was first shown.
    const QRect kept = normalGeometry();
    return kept.isValid() ? kept : normal_;
}

void TForm::FitClientToFrame()
{
    // Once only: later changes of the frame (a maximised window) or of the
    // size (the user's) are left alone.
    if (framed_ || outer_.isNull() || !windowHandle())
        return;
    // A maximised window's frame is not its normal one (openbox drops the
    // borders and the handle): the least size waits for the normal frame,
    // which the window shows once it is un-maximised.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    framed_ = true;
    const QSize least(outer_.width() - frame.left() - frame.right(),
                      outer_.height() - frame.top() - frame.bottom());
    setMinimumSize(least);
    resize(client_ ? client_->size().expandedTo(least) : least);
    // A form that places its controls by how far it exceeds its least size
    // must place them again, also when its own size stayed (a size restored
    // before the frame was known).
    QResizeEvent again(size(), size());
    resizeEvent(&again);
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
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
                normal_ = geometry();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}
