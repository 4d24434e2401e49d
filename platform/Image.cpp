#include "platform/Image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/Exceptions.h"
#include "engine/ViewMapping.h"

namespace {

// A length of picture pixels at the zoom, rounded as the frame's mapping
// rounds it.
int Scaled(int length, double zoom)
{
    return ScaledLength(length, zoom);
}

// Each pixel the mean of a 2 x 2 block, in the image's own format (3 or 4
// bytes a pixel); an odd last row or column is left out. The rows keep their
// order, so a bitmap kept bottom-up gives halvings kept bottom-up.
QImage Halved(const QImage& source)
{
    const int width = source.width() / 2;
    const int height = source.height() / 2;
    QImage half(width, height, source.format());
    if (half.isNull())
        return half;
    if (source.format() == QImage::Format_ARGB32) {
        // Colours weighted by their opacity, so that the colour a
        // transparent pixel happens to keep does not bleed into its
        // neighbours.
        for (int y = 0; y < height; ++y) {
            const auto* upper = reinterpret_cast<const QRgb*>(source.constScanLine(2 * y));
            const auto* lower = reinterpret_cast<const QRgb*>(source.constScanLine(2 * y + 1));
            auto* out = reinterpret_cast<QRgb*>(half.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb p[4] = {upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]};
                uint32_t a = 0, r = 0, g = 0, b = 0;
                for (QRgb q : p) {
                    a += uint32_t(qAlpha(q));
                    r += uint32_t(qRed(q)) * uint32_t(qAlpha(q));
                    g += uint32_t(qGreen(q)) * uint32_t(qAlpha(q));
                    b += uint32_t(qBlue(q)) * uint32_t(qAlpha(q));
                }
                out[x] = a == 0 ? 0u
                                : qRgba(int((r + a / 2) / a), int((g + a / 2) / a), int((b + a / 2) / a),
                                        int((a + 2) / 4));
            }
        }
        return half;
    }
    const int bytes = source.depth() / 8;
    for (int y = 0; y < height; ++y) {
        const uchar* upper = source.constScanLine(2 * y);
        const uchar* lower = source.constScanLine(2 * y + 1);
        uchar* out = half.scanLine(y);
        for (int x = 0; x < width * bytes; x += bytes) {
            const int left = 2 * x;
            for (int c = 0; c < bytes; ++c)
                out[x + c] = uchar((upper[left + c] + upper[left + bytes + c] + lower[left + c] +
                                    lower[left + bytes + c] + 2) >>
                                   2);
        }
    }
    return half;
}

// Squares of 8 view pixels, white and light grey, as picture programs show
// transparency.
const QBrush& Checkerboard()
{
    static const QBrush brush = [] {
        QImage tile(16, 16, QImage::Format_RGB32);
        tile.fill(QColor(0xFF, 0xFF, 0xFF));
        const QColor grey(0xCC, 0xCC, 0xCC);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if ((x < 8) != (y < 8))
                    tile.setPixelColor(x, y, grey);
        return QBrush(tile);
    }();
    return brush;
}

// Bitmaps up to this many pixels are reduced on the spot (a few ms); larger
// ones on a worker thread, so that no repaint waits for them.
constexpr qint64 kInlinePixels = qint64(1) << 20;

bool ReducedOnWorker(const QImage& image)
{
    return qint64(image.width()) * image.height() > kInlinePixels;
}

// Halvings down to 1 pixel, appended to those already made; stops early when
// cancelled (the result is then thrown away).
void MakeHalvings(const QImage& image, std::vector<QImage>& halvings,
                  const std::atomic<bool>* cancelled = nullptr)
{
    const QImage* level = halvings.empty() ? &image : &halvings.back();
    while (level->width() >= 2 && level->height() >= 2) {
        if (cancelled && cancelled->load())
            return;
        halvings.push_back(Halved(*level));
        level = &halvings.back();
    }
}

// From the smallest halving still as large as the target, one step of Qt's
// smooth scaling, which averages the area that each new pixel covers. Rows
// kept bottom-up are scaled as they lie and the small result is turned over.
QImage SmoothStep(const QImage& image, bool bottomUp, const std::vector<QImage>& halvings, QSize target)
{
    const QImage* source = &image;
    for (const QImage& level : halvings) {
        if (level.width() < target.width() || level.height() < target.height())
            break;
        source = &level;
    }
    QImage reduced = source->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (bottomUp)
        reduced = reduced.mirrored(false, true);
    return reduced;
}

}  // namespace

// Everything the worker reads it holds itself: its own handle on the
// picture's pixels (the block lives while a handle refers to it) and on the
// halvings already made, so the view may replace them meanwhile.
struct TImage::TReduceJob {
    QImage source;
    bool bottomUp = false;
    QSize target;
    std::vector<QImage> halvings;
    QImage reduced;
    uint64_t pictureGeneration = 0;
    uint64_t zoomGeneration = 0;
    std::atomic<bool> cancelled{false};
    QThread* thread = nullptr;
};

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    picture_.OnChange = [this] { PictureChanged(); };
}

TImage::~TImage()
{
    if (job_) {
        job_->cancelled = true;
        job_->thread->disconnect(this);
        job_->thread->wait();
        delete job_->thread;
    }
}

void TImage::SetAutoSize(bool value)
{
    autoSize_ = value;
    PictureChanged();
}

void TImage::PictureChanged()
{
    reduced_ = QImage();
    halvings_.clear();
    ++pictureGeneration_;
    CancelReduce();
    const int w = picture_.Width();
    const int h = picture_.Height();
    if (autoSize_ && w > 0 && h > 0) {
        if (zoom_ == 1.0) {
            resize(w, h);
        } else {
            unscaled_ = QSize(w, h);
            Rescale();
        }
    }
    update();
    StartReduce();
    if (OnPictureChange)
        OnPictureChange();
}

void TImage::SetZoom(double zoom)
{
    if (zoom == zoom_ || !(zoom > 0))
        return;
    if (zoom_ == 1.0)
        unscaled_ = size();
    zoom_ = zoom;
    reduced_ = QImage();
    ++zoomGeneration_;
    if (zoom_ == 1.0)
        resize(unscaled_);
    else
        Rescale();
    update();
    StartReduce();
}

void TImage::StartReduce()
{
    if (job_ || zoom_ >= 1.0 || !reduced_.isNull())
        return;
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
    if (!bitmap || !ReducedOnWorker(bitmap->Image()))
        return;
    const QSize target(Scaled(bitmap->Width(), zoom_), Scaled(bitmap->Height(), zoom_));
    if (target.isEmpty())
        return;
    auto job = std::make_shared<TReduceJob>();
    job->source = bitmap->Image();
    job->bottomUp = bitmap->BottomUp();
    job->target = target;
    job->halvings = halvings_;
    job->pictureGeneration = pictureGeneration_;
    job->zoomGeneration = zoomGeneration_;
    job->thread = QThread::create([job] {
        MakeHalvings(job->source, job->halvings, &job->cancelled);
        if (!job->cancelled)
            job->reduced = SmoothStep(job->source, job->bottomUp, job->halvings, job->target);
    });
    // Queued to this thread: the result is taken between messages.
    connect(job->thread, &QThread::finished, this, [this] { ReduceFinished(); });
    job_ = job;
    job->thread->start(QThread::LowPriority);
}

void TImage::ReduceFinished()
{
    const std::shared_ptr<TReduceJob> job = std::move(job_);
    job_.reset();
    job->thread->deleteLater();
    if (!job->cancelled && job->pictureGeneration == pictureGeneration_) {
        if (halvings_.empty())
            halvings_ = std::move(job->halvings);
        if (job->zoomGeneration == zoomGeneration_) {
            reduced_ = std::move(job->reduced);
            update();
        }
    }
    // A zoom or picture changed meanwhile: make what is shown now.
    StartReduce();
}

void TImage::CancelReduce()
{
    if (job_)
        job_->cancelled = true;
}

void TImage::Rescale()
{
    resize(Scaled(unscaled_.width(), zoom_), Scaled(unscaled_.height(), zoom_));
}

TColor TImage::CanvasPixel(int32_t x, int32_t y)
{
    TGraphic* graphic = picture_.Graphic();
    if (!graphic) {
        TBitmap* bitmap = picture_.Bitmap();
        const QSize size = UnscaledSize();
        bitmap->SetSize(size.width(), size.height(), clWhite);
        picture_.Changed();
        return bitmap->Pixel(x, y);
    }
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    if (!bitmap)
        throw EInvalidGraphicOperation::NoBitmap();
    return bitmap->Pixel(x, y);
}

const QImage& TImage::Reduced()
{
    if (!reduced_.isNull())
        return reduced_;
    const TGraphic* graphic = picture_.Graphic();
    const QSize target(Scaled(graphic->Width(), zoom_), Scaled(graphic->Height(), zoom_));
    if (target.isEmpty())
        return reduced_;
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic)) {
        if (ReducedOnWorker(bitmap->Image())) {
            StartReduce();
            return reduced_;
        }
        MakeHalvings(bitmap->Image(), halvings_);
        reduced_ = SmoothStep(bitmap->Image(), bitmap->BottomUp(), halvings_, target);
        return reduced_;
    }
    QImage image(target, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(double(target.width()) / graphic->Width(), double(target.height()) / graphic->Height());
    graphic->Draw(painter, 0, 0);
    painter.end();
    reduced_ = std::move(image);
    return reduced_;
}

void TImage::DrawEnlarged(QPainter& painter, const QRect& area) const
{
    const TGraphic* graphic = picture_.Graphic();
    const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
    if (!bitmap) {
        painter.scale(zoom_, zoom_);
        graphic->Draw(painter, 0, 0);
        return;
    }
    // Only the picture pixels under the area are copied and drawn as
    // squares (no smoothing: nearest pixel).
    const QImage& image = bitmap->Image();
    const int x0 = std::max(0, int(std::floor(area.left() / zoom_)));
    const int y0 = std::max(0, int(std::floor(area.top() / zoom_)));
    const int x1 = std::min(image.width(), int(std::ceil((area.right() + 1) / zoom_)));
    const int y1 = std::min(image.height(), int(std::ceil((area.bottom() + 1) / zoom_)));
    if (x1 <= x0 || y1 <= y0)
        return;
    const QImage part = bitmap->BottomUp()
                            ? image.copy(x0, image.height() - y1, x1 - x0, y1 - y0).mirrored(false, true)
                            : image.copy(x0, y0, x1 - x0, y1 - y0);
    painter.drawImage(QRectF(x0 * zoom_, y0 * zoom_, (x1 - x0) * zoom_, (y1 - y0) * zoom_), part);
}

void TImage::DrawStandIn(QPainter& painter, const QRect& area) const
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture_.Graphic());
    if (!bitmap)
        return;
    // Nearest pixels, sampled for the clipped area only: the painter reads
    // one picture pixel per view pixel, never the whole picture.
    const QImage& image = bitmap->Image();
    const double sx = double(Scaled(image.width(), zoom_)) / image.width();
    const double sy = double(Scaled(image.height(), zoom_)) / image.height();
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (bitmap->BottomUp()) {
        painter.translate(0, Scaled(image.height(), zoom_));
        painter.scale(sx, -sy);
    } else {
        painter.scale(sx, sy);
    }
    painter.drawImage(0, 0, image);
    painter.restore();
}

void TImage::paintEvent(QPaintEvent* event)
{
    if (const TGraphic* graphic = picture_.Graphic()) {
        QPainter painter(this);
        // A bitmap drawn row by row then draws only the rows that show.
        painter.setClipRect(event->rect());
        // Where the picture is transparent, a checkerboard shows through.
        const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
        if (bitmap && bitmap->HasAlpha())
            painter.fillRect(QRect(0, 0, Scaled(bitmap->Width(), zoom_), Scaled(bitmap->Height(), zoom_)),
                             Checkerboard());
        if (zoom_ == 1.0)
            graphic->Draw(painter, 0, 0);
        else if (zoom_ < 1.0) {
            const QImage& reduced = Reduced();
            if (reduced.isNull())
                DrawStandIn(painter, event->rect());
            else
                painter.drawImage(0, 0, reduced);
        } else
            DrawEnlarged(painter, event->rect());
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
