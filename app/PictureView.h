// The picture's view: the picture (`Image1`) scaled by the zoom, the
// selection frame (`Shape1`) over it, scrolled together, and everything
// between picture pixels and the view's pixels. The frame's origin lives
// here alone, in picture pixels; the frame's place on the screen is always
// drawn from it. The window lays the view out and wires it to its controls.
#pragma once

#include <QPoint>
#include <cstdint>
#include <functional>

#include "engine/ViewMapping.h"
#include "platform/ScrollBox.h"

class QTimer;
class TImage;
class TShape;

class TPictureView : public TScrollBox {
    Q_OBJECT
public:
    explicit TPictureView(QWidget* parent = nullptr);

    TImage* Image() const { return image_; }
    TShape* Frame() const { return frame_; }

    // The picture pixel under the frame's top-left corner.
    int32_t FrameX() const { return frameX_; }
    int32_t FrameY() const { return frameY_; }
    // Each axis on its own, so that an overflow of the second keeps the
    // first (EIntOverflow when the place leaves the 32-bit range).
    void SetFrameX(int32_t pictureX);
    void SetFrameY(int32_t pictureY);
    // The frame n cells of k picture pixels a side; k is also the step of
    // Shift+arrow.
    void SetFrameCells(int32_t n, int32_t k);

    // A press on the picture at a point of the picture's view (the image's
    // own coordinates) puts the frame's corner on the pixel there.
    void PlaceFrameAt(int32_t imageX, int32_t imageY);
    // Dragging: a press on the frame at a frame-relative point, moves that
    // keep that point under the pointer (by whole picture pixels), the end.
    // A drag past the view's edge scrolls the view by a quarter of how far
    // the pointer is beyond it, at once and then at a steady pace while it
    // stays there (AutoScrollStep), up to the picture's far edge. The frame
    // stays under the pointer, as every drag keeps it, also out of sight
    // and off the picture.
    void StartDrag(int32_t frameX, int32_t frameY);
    void DragTo(int32_t frameX, int32_t frameY);
    void EndDrag();
    // One step of the scrolling while a drag holds the pointer past the
    // view's edge; nothing otherwise. A timer runs it; a test may too.
    void AutoScrollStep();
    bool Dragging() const { return dragging_; }
    // The keys' moves (the window binds the keys): by (dx, dy) picture
    // pixels, and to the picture's top-left corner. The view scrolls as
    // little as brings the frame into sight (its top-left part when the
    // frame is larger than the view).
    void MoveFrameBy(int32_t dx, int32_t dy);
    void MoveFrameHome();

    // View pixels per picture pixel, 1 at start.
    double Zoom() const { return zoom_; }
    // 画面に合わせる: the zoom that shows the whole picture, from its
    // corner, kept as the picture and the view's size change.
    bool Fitting() const { return fitting_; }
    void ZoomToFit();
    // A level; the picture point under the anchor (a point of the view)
    // stays there, and the frame over the same picture pixels.
    void ZoomTo(double level, const QPoint& anchor);
    // One level up or down about the anchor.
    void ZoomStep(bool larger, const QPoint& anchor);
    QPoint Centre() const;

    // Between picture pixels and the view's, at the current scroll positions.
    TViewMapping Mapping();

    // After the frame moved (also by scrolling) or changed its size.
    std::function<void()> OnFrameChange;
    // After the zoom changed by the view itself (the wheel, a fit anew).
    std::function<void()> OnZoomChange;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetZoom(double zoom, const QPoint& anchor);
    double FitZoomOfPicture();
    // 画面に合わせる for the picture and the view's size now.
    void FitAnew();
    // The frame at its origin's place in the view.
    void PlaceFrame();
    // A move of the frame by someone else (a test, an older caller) is taken
    // as the frame's new origin.
    void ReadBackFrame();
    // Scrolls by as little as shows the frame.
    void KeepFrameInSight();
    // Scrolls by (dx, dy) view pixels, within the range, and moves the
    // frame's origin by what was scrolled, so that it stays where it shows.
    void ScrollWithFrame(int dx, int dy);
    // How far the pointer of a drag is beyond the view's edges.
    QPoint PastEdge() const;

    // None until the constructor makes them: the scroll box's own filter
    // sees the children arrive before.
    TImage* image_ = nullptr;
    TShape* frame_ = nullptr;
    int32_t frameX_ = 0;
    int32_t frameY_ = 0;
    // The frame's side in picture pixels, N x K.
    int32_t frameSide_ = 0;
    int32_t cellStep_ = 1;
    double zoom_ = 1.0;
    bool fitting_ = false;
    // Set while the view itself moves the frame, whose place is then in
    // flux.
    bool placing_ = false;
    bool dragging_ = false;
    int32_t dragAnchorX_ = 0;
    int32_t dragAnchorY_ = 0;
    // The drag's pointer in the view's coordinates, for the steps that
    // scroll while it rests past the edge.
    QPoint dragPointer_;
    QTimer* autoScroll_ = nullptr;
    // Wheel turns not yet a whole notch (fine-grained wheels and touchpads).
    int wheelRest_ = 0;
};
