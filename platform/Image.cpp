#include "platform/Image.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/Exceptions.h"

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool value)
{
    autoSize_ = value;
    PictureChanged();
}

void TImage::PictureChanged()
{
    const int w = picture_.Width();
    const int h = picture_.Height();
    if (autoSize_ && w > 0 && h > 0)
        resize(w, h);
    update();
}

TColor TImage::CanvasPixel(int32_t x, int32_t y)
{
    TGraphic* graphic = picture_.Graphic();
    if (!graphic) {
        TBitmap* bitmap = picture_.Bitmap();
        bitmap->SetSize(width(), height(), clWhite);
        picture_.Changed();
        return bitmap->Pixel(x, y);
    }
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    if (!bitmap)
        throw EInvalidGraphicOperation::NoBitmap();
    return bitmap->Pixel(x, y);
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (const TGraphic* graphic = picture_.Graphic()) {
        QPainter painter(this);
        // A bitmap drawn row by row then draws only the rows that show.
        painter.setClipRect(event->rect());
        graphic->Draw(painter, 0, 0);
    }
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    const auto button = MouseButtonOf(event->button());
    if (!button)
        return QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    Dispatch([&] {
        if (OnMouseDown)
            OnMouseDown(this, *button, ShiftStateOf(*event), p.x(), p.y());
    });
}
