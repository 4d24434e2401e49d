// A rectangle shape: an outline of the pen's width along the inside edges,
// the interior filled with the brush unless the brush is clear. The pen mode
// pmNot draws every outline pixel as the inverse of the pixel beneath it.
// The whole rectangle, interior included, takes the mouse; the left button
// pressed on it keeps the pointer until it is released (moves and the
// release come here wherever the pointer goes). With another button the
// moves and the release come only while the pointer is over the shape.
#pragma once

#include "platform/GuiOnly.h"

#include <QWidget>
#include <cstdint>

#include "engine/Color.h"
#include "platform/Controls.h"

enum class TPenMode { pmCopy, pmNot };
enum class TBrushStyle { bsSolid, bsClear };

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr);

    TColor PenColor() const { return penColor_; }
    int PenWidth() const { return penWidth_; }
    TPenMode PenMode() const { return penMode_; }
    TColor BrushColor() const { return brushColor_; }
    TBrushStyle BrushStyle() const { return brushStyle_; }
    // Each setter repaints.
    void SetPenColor(TColor color);
    void SetPenWidth(int width);
    void SetPenMode(TPenMode mode);
    void SetBrushColor(TColor color);
    void SetBrushStyle(TBrushStyle style);

    // Position in the parent and size; a size below 0 shows as 0.
    int32_t Left() const { return x(); }
    int32_t Top() const { return y(); }
    int32_t Width() const { return width(); }
    int32_t Height() const { return height(); }
    void SetLeft(int32_t value) { move(value, y()); }
    void SetTop(int32_t value) { move(x(), value); }
    void SetWidth(int32_t value) { resize(value < 0 ? 0 : value, height()); }
    void SetHeight(int32_t value) { resize(width(), value < 0 ? 0 : value); }

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor penColor_ = clBlack;
    int penWidth_ = 1;
    TPenMode penMode_ = TPenMode::pmCopy;
    TColor brushColor_ = clWhite;
    TBrushStyle brushStyle_ = TBrushStyle::bsSolid;
    TMouseCapture capture_;
};
