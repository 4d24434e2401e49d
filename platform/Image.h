// The image view: shows its picture at its top-left corner, unscaled or
// zoomed, can take the picture's size (times the zoom), and lets the pixels
// be read through its canvas.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Color.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    ~TImage() override;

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

    // View pixels per picture pixel, 1 at start. Below 1 the picture is
    // drawn smoothly (each view pixel the average of the area it covers),
    // above 1 as sharp squares. The view's size is its unscaled size times
    // the zoom, rounded down.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    // The view's size at zoom 1: the picture's with auto-size, else the size
    // it was given.
    QSize UnscaledSize() const { return zoom_ == 1.0 ? size() : unscaled_; }
    // While the smooth copy of a large bitmap is being made on a worker
    // thread; until then a zoom below 1 shows a quick nearest-pixel stand-in.
    bool SmoothPending() const { return job_ != nullptr; }

    TMouseEvent OnMouseDown;
    // After the picture was replaced or changed and the view has followed.
    std::function<void()> OnPictureChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct TReduceJob;

    void PictureChanged();
    void Rescale();
    // The picture at a zoom below 1, made once per zoom or picture; a large
    // bitmap's is made by StartReduce and is null until it is ready.
    const QImage& Reduced();
    // Starts the worker that makes the halvings and the smooth copy of a
    // large bitmap, when one is wanted and none runs.
    void StartReduce();
    void ReduceFinished();
    void CancelReduce();
    void DrawStandIn(QPainter& painter, const QRect& area) const;
    void DrawEnlarged(QPainter& painter, const QRect& area) const;

    TPicture picture_;
    bool autoSize_ = false;
    double zoom_ = 1.0;
    QSize unscaled_;
    QImage reduced_;
    // Halvings of the bitmap, each half the one before, made at the first
    // zoom below 1 and kept until the picture changes: a zoom then scales a
    // level at most twice its size instead of the whole picture.
    std::vector<QImage> halvings_;
    // Raised by every picture and every zoom change: a worker's result is
    // taken only for what is still shown.
    uint64_t pictureGeneration_ = 0;
    uint64_t zoomGeneration_ = 0;
    std::shared_ptr<TReduceJob> job_;
};
