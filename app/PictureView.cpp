#include "app/PictureView.h"

#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "engine/Checked.h"
#include "platform/Controls.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/Shape.h"

namespace {

// Sets a flag for a scope and puts back what it was.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = was_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

}  // namespace

TPictureView::TPictureView(QWidget* parent) : TScrollBox(parent)
{
    // A click on the view gives it the keys that move the frame; Tab passes
    // it by.
    setFocusPolicy(Qt::ClickFocus);

    image_ = new TImage(Contents());
    // Created after the image, so it lies above it. The outline is drawn
    // inverted, so it stands out on any picture; the picture shows through.
    frame_ = new TShape(Contents());
    frame_->SetBrushStyle(TBrushStyle::bsClear);
    frame_->SetPenColor(clRed);
    frame_->SetPenMode(TPenMode::pmNot);
    frame_->SetPenWidth(2);

    // Ctrl + the wheel over the picture, the frame or the rest of the view;
    // the frame's moves.
    for (QWidget* widget : {static_cast<QWidget*>(image_), static_cast<QWidget*>(frame_), Contents()})
        widget->installEventFilter(this);
    // A new picture keeps the zoom; 画面に合わせる fits it anew.
    // The pace of the scrolling while a drag rests past the edge.
    autoScroll_ = new QTimer(this);
    autoScroll_->setInterval(40);
    connect(autoScroll_, &QTimer::timeout, this, [this] { Dispatch([this] { AutoScrollStep(); }); });
    image_->OnPictureChange = [this] {
        if (fitting_)
            FitAnew();
    };
}

TViewMapping TPictureView::Mapping()
{
    return {HorzScrollBar().Position(), VertScrollBar().Position(), zoom_};
}

void TPictureView::SetFrameX(int32_t pictureX)
{
    const int32_t left = Mapping().ViewX(pictureX);
    const TFlagScope placing(placing_);
    frameX_ = pictureX;
    frame_->SetLeft(left);
}

void TPictureView::SetFrameY(int32_t pictureY)
{
    const int32_t top = Mapping().ViewY(pictureY);
    const TFlagScope placing(placing_);
    frameY_ = pictureY;
    frame_->SetTop(top);
}

void TPictureView::SetFrameCells(int32_t n, int32_t k)
{
    const int32_t pictureSide = FrameSide(n, k);
    const int32_t side = Mapping().ViewLength(pictureSide);
    frameSide_ = pictureSide;
    cellStep_ = std::max(k, 1);
    const TFlagScope placing(placing_);
    frame_->SetWidth(side);
    frame_->SetHeight(side);
}

void TPictureView::PlaceFrame()
{
    SetFrameX(frameX_);
    SetFrameY(frameY_);
}

void TPictureView::ReadBackFrame()
{
    try {
        TViewMapping mapping = Mapping();
        if (frame_->Left() != mapping.ViewX(frameX_))
            frameX_ = mapping.PictureX(frame_->Left());
        if (frame_->Top() != mapping.ViewY(frameY_))
            frameY_ = mapping.PictureY(frame_->Top());
    } catch (const EIntOverflow&) {
        // An origin whose place the view cannot hold stays as it is.
    }
}

void TPictureView::PlaceFrameAt(int32_t imageX, int32_t imageY)
{
    SetFrameX(Mapping().PictureAt(imageX));
    SetFrameY(Mapping().PictureAt(imageY));
}

void TPictureView::StartDrag(int32_t frameX, int32_t frameY)
{
    dragging_ = true;
    dragAnchorX_ = frameX;
    dragAnchorY_ = frameY;
    dragPointer_ = {frame_->Left() + frameX, frame_->Top() + frameY};
}

void TPictureView::DragTo(int32_t frameX, int32_t frameY)
{
    if (!dragging_)
        return;
    dragPointer_ = {CheckedAdd(frame_->Left(), frameX), CheckedAdd(frame_->Top(), frameY)};
    // The grabbed point comes back under the pointer, as near as whole
    // picture pixels allow.
    SetFrameX(CheckedAdd(frameX_, Mapping().PictureLength(CheckedSub(frameX, dragAnchorX_))));
    SetFrameY(CheckedAdd(frameY_, Mapping().PictureLength(CheckedSub(frameY, dragAnchorY_))));
    // Past the edge the view follows, by how far the pointer is beyond it:
    // a first step at once, the next ones at the timer's pace, however
    // often the pointer reports its moves.
    if (PastEdge().isNull())
        autoScroll_->stop();
    else if (!autoScroll_->isActive()) {
        AutoScrollStep();
        autoScroll_->start();
    }
}

void TPictureView::EndDrag()
{
    dragging_ = false;
    autoScroll_->stop();
}

void TPictureView::AutoScrollStep()
{
    if (!dragging_) {
        autoScroll_->stop();
        return;
    }
    // A quarter of how far the pointer is beyond the edge, at least a pixel;
    // never further than shows the picture's far edge, so the view does not
    // run off into the void beyond it.
    const QPoint past = PastEdge();
    const auto step = [](int beyond, int position, int pictureEnd, int viewSize) {
        if (beyond == 0)
            return 0;
        const int wanted = beyond < 0 ? std::min(-1, beyond / 4) : std::max(1, beyond / 4);
        if (wanted < 0)
            return wanted;
        return std::max(0, std::min(wanted, pictureEnd - viewSize - position));
    };
    const QWidget* view = Contents();
    ScrollWithFrame(step(past.x(), HorzScrollBar().Position(),
                         HorzScrollBar().Position() + image_->x() + image_->width(), view->width()),
                    step(past.y(), VertScrollBar().Position(),
                         VertScrollBar().Position() + image_->y() + image_->height(), view->height()));
}

QPoint TPictureView::PastEdge() const
{
    const QWidget* view = Contents();
    const auto beyond = [](int at, int size) { return at < 0 ? at : at >= size ? at - (size - 1) : 0; };
    return {beyond(dragPointer_.x(), view->width()), beyond(dragPointer_.y(), view->height())};
}

void TPictureView::ScrollWithFrame(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const int fromX = HorzScrollBar().Position();
    const int fromY = VertScrollBar().Position();
    // The frame first, so that the range holds it where it goes, then the
    // scroll: the frame keeps its place in the view while the picture moves.
    SetFrameX(CheckedAdd(frameX_, Mapping().PictureLength(dx)));
    SetFrameY(CheckedAdd(frameY_, Mapping().PictureLength(dy)));
    HorzScrollBar().SetPosition(int(std::clamp<int64_t>(int64_t(fromX) + dx, 0, INT32_MAX)));
    VertScrollBar().SetPosition(int(std::clamp<int64_t>(int64_t(fromY) + dy, 0, INT32_MAX)));
    // What the range did not allow is given back to the frame: it stays
    // under the pointer.
    const int missedX = fromX + dx - HorzScrollBar().Position();
    const int missedY = fromY + dy - VertScrollBar().Position();
    if (missedX != 0)
        SetFrameX(CheckedSub(frameX_, Mapping().PictureLength(missedX)));
    if (missedY != 0)
        SetFrameY(CheckedSub(frameY_, Mapping().PictureLength(missedY)));
}

void TPictureView::MoveFrameBy(int32_t dx, int32_t dy)
{
    // As a drag moves it: nothing holds it on the picture, and a place
    // beyond the 32-bit range raises.
    SetFrameX(CheckedAdd(frameX_, dx));
    SetFrameY(CheckedAdd(frameY_, dy));
    KeepFrameInSight();
}

void TPictureView::MoveFrameHome()
{
    SetFrameX(0);
    SetFrameY(0);
    KeepFrameInSight();
}

void TPictureView::KeepFrameInSight()
{
    const QWidget* view = Contents();
    // The least scroll on one axis that shows [from, from + size) of the
    // view, its start when it is larger than the view.
    const auto scrollFor = [](int from, int size, int viewSize) {
        if (from < 0)
            return from;
        const int over = from + size - viewSize;
        return over > 0 ? std::min(over, from) : 0;
    };
    const int dx = scrollFor(frame_->Left(), frame_->width(), view->width());
    const int dy = scrollFor(frame_->Top(), frame_->height(), view->height());
    const TFlagScope placing(placing_);
    if (dx != 0)
        HorzScrollBar().SetPosition(
            int(std::clamp<int64_t>(int64_t(HorzScrollBar().Position()) + dx, 0, INT32_MAX)));
    if (dy != 0)
        VertScrollBar().SetPosition(
            int(std::clamp<int64_t>(int64_t(VertScrollBar().Position()) + dy, 0, INT32_MAX)));
}

void TPictureView::ZoomToFit()
{
    fitting_ = true;
    FitAnew();
}

void TPictureView::ZoomTo(double level, const QPoint& anchor)
{
    fitting_ = false;
    SetZoom(level, anchor);
}

void TPictureView::ZoomStep(bool larger, const QPoint& anchor)
{
    ZoomTo(NextZoomLevel(zoom_, larger), anchor);
    if (OnZoomChange)
        OnZoomChange();
}

void TPictureView::SetZoom(double zoom, const QPoint& anchor)
{
    if (zoom == zoom_)
        return;
    // The frame's place is in flux until it is placed at the new zoom.
    const TFlagScope placing(placing_);
    // The picture point under the anchor, in picture pixels with fractions.
    const TViewMapping before = Mapping();
    const double pointX = (double(anchor.x()) + before.ScrollX) / before.Zoom;
    const double pointY = (double(anchor.y()) + before.ScrollY) / before.Zoom;

    zoom_ = zoom;
    image_->SetZoom(zoom);
    frame_->SetWidth(Mapping().ViewLength(frameSide_));
    frame_->SetHeight(Mapping().ViewLength(frameSide_));
    PlaceFrame();
    // The scroll range now holds the picture and the frame at the new zoom.
    const auto scrollFor = [zoom](double point, int anchorAt) {
        return int(std::clamp(std::lround(point * zoom - anchorAt), 0L, long(INT32_MAX)));
    };
    HorzScrollBar().SetPosition(scrollFor(pointX, anchor.x()));
    VertScrollBar().SetPosition(scrollFor(pointY, anchor.y()));
}

void TPictureView::FitAnew()
{
    SetZoom(FitZoomOfPicture(), Centre());
    // The whole picture fits: it shows from its corner. A frame beyond it
    // may have left the view scrolled away from it (全体 on a large
    // picture, then a small one), where the picture would not show at all.
    HorzScrollBar().SetPosition(0);
    VertScrollBar().SetPosition(0);
}

double TPictureView::FitZoomOfPicture()
{
    const TPicture& picture = image_->Picture();
    const QSize size = picture.Graphic() && !picture.Graphic()->Empty()
                           ? QSize(picture.Width(), picture.Height())
                           : image_->UnscaledSize();
    const QSize view = maximumViewportSize();
    return FitZoom(size.width(), size.height(), view.width(), view.height());
}

QPoint TPictureView::Centre() const
{
    return {Contents()->width() / 2, Contents()->height() / 2};
}

void TPictureView::resizeEvent(QResizeEvent* event)
{
    TScrollBox::resizeEvent(event);
    // 画面に合わせる follows the view's size at once.
    if (fitting_)
        Dispatch([this] { FitAnew(); });
}

bool TPictureView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frame_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (event->type() == QEvent::Move && !placing_)
            ReadBackFrame();
        if (OnFrameChange)
            OnFrameChange();
    }
    QWidget* const view = Contents();
    if ((watched == view || watched == image_ || watched == frame_) && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One level per notch of the wheel.
            wheelRest_ += wheel->angleDelta().y();
            const QPoint at = static_cast<QWidget*>(watched)->mapTo(view, wheel->position().toPoint());
            for (; wheelRest_ >= QWheelEvent::DefaultDeltasPerStep;
                 wheelRest_ -= QWheelEvent::DefaultDeltasPerStep)
                Dispatch([&] { ZoomStep(true, at); });
            for (; wheelRest_ <= -QWheelEvent::DefaultDeltasPerStep;
                 wheelRest_ += QWheelEvent::DefaultDeltasPerStep)
                Dispatch([&] { ZoomStep(false, at); });
            return true;
        }
    }
    return TScrollBox::eventFilter(watched, event);
}
