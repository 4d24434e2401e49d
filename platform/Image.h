// The image view: shows its picture unscaled at its top-left corner, can
// take the picture's size, and lets the pixels be read through its canvas.
#pragma once

#include <QWidget>
#include <cstdint>

#include "platform/Color.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    TPicture& Picture() { return picture_; }

    // When set, the view takes the size of every picture whose width and
    // height are above 0.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);

    // The canvas pixel at (x, y): the invalid colour outside the bitmap. A
    // view without a picture first gets a white bitmap of its own size,
    // which it keeps and shows. A picture that is not a bitmap raises
    // EInvalidGraphicOperation.
    TColor CanvasPixel(int32_t x, int32_t y);

    TMouseEvent OnMouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void PictureChanged();

    TPicture picture_;
    bool autoSize_ = false;
};
