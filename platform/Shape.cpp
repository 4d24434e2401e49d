/*
 * Paints a rectangle from the pen and brush settings and hands mouse events to the assigned
 * handlers. Each setter stores its value and asks for a repaint, and paintEvent works from the
 * stored values and the current size. The three mouse methods share one path: capture_ first
 * decides whether the event is for the shape, press and release then translate the button, and the
 * handler, if one is set, runs through Dispatch.
 */
#include "platform/Shape.h"
#include "platform/QtColor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

TShape::TShape(QWidget* parent) : QWidget(parent)
{
    // Moves without a button reach the handler as well.
    setMouseTracking(true);
}

void TShape::SetPenColor(TColor color)
{
    penColor_ = color;
    update();
}

void TShape::SetPenWidth(int width)
{
    // A negative width would make the inner rectangle larger than the widget; 0 draws no outline.
    penWidth_ = width < 0 ? 0 : width;
    update();
}

void TShape::SetPenMode(TPenMode mode)
{
    penMode_ = mode;
    update();
}

void TShape::SetBrushColor(TColor color)
{
    brushColor_ = color;
    update();
}

void TShape::SetBrushStyle(TBrushStyle style)
{
    brushStyle_ = style;
    update();
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pen mode applies to the brush as well. Inverting is a difference
    // with white, which keeps the destination's alpha.
    const auto fill = [&](const QRect& r, TColor color) {
        if (penMode_ == TPenMode::pmNot) {
            painter.setCompositionMode(QPainter::CompositionMode_Difference);
            painter.fillRect(r, Qt::white);
        } else {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.fillRect(r, ToQColor(color));
        }
    };
    const QRect outer = rect();
    const int w = penWidth_;
    // A 10 by 8 shape with a width of 2 leaves 6 by 4 inside. With a width of 4 the height comes
    // to 0, so inner is not valid and the band becomes the whole rectangle.
    const QRect inner = outer.adjusted(w, w, -w, -w);
    if (brushStyle_ == TBrushStyle::bsSolid && inner.isValid())
        fill(inner, brushColor_);
    // The band between the two rectangles as non-overlapping pieces, so no
    // pixel is inverted twice.
    const QRegion band = QRegion(outer).subtracted(inner.isValid() ? QRegion(inner) : QRegion());
    for (const QRect& r : band)
        fill(r, penColor_);
}

void TShape::mousePressEvent(QMouseEvent* event)
{
    if (!capture_.Receives(*this, *event))
        return;
    const auto button = MouseButtonOf(event->button());
    if (!button)
        return QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    Dispatch([&] {
        if (OnMouseDown)
            OnMouseDown(this, *button, ShiftStateOf(*event), p.x(), p.y());
    });
}

void TShape::mouseMoveEvent(QMouseEvent* event)
{
    if (!capture_.Receives(*this, *event))
        return;
    // Relative to the shape's own corner, so while it keeps the pointer the values can be negative
    // or beyond its size.
    const QPoint p = event->position().toPoint();
    Dispatch([&] {
        if (OnMouseMove)
            OnMouseMove(this, ShiftStateOf(*event), p.x(), p.y());
    });
}

void TShape::mouseReleaseEvent(QMouseEvent* event)
{
    if (!capture_.Receives(*this, *event))
        return;
    const auto button = MouseButtonOf(event->button());
    if (!button)
        return QWidget::mouseReleaseEvent(event);
    const QPoint p = event->position().toPoint();
    Dispatch([&] {
        if (OnMouseUp)
            OnMouseUp(this, *button, ShiftStateOf(*event), p.x(), p.y());
    });
}
