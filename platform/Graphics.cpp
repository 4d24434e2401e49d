#include "platform/Graphics.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <optional>

#include "platform/BmpReader.h"
#include "engine/Exceptions.h"
#include "engine/JpegNames.h"
#include "platform/LargeImage.h"
#include "engine/LargeMemory.h"
#include "engine/MemoryGuard.h"
#include "platform/PictureReader.h"
#include "engine/Streams.h"
#include "platform/QtColor.h"

namespace {

// The rest of the stream as one block; a memory stream's bytes are used in
// place.
QByteArray ReadRest(TStream& stream)
{
    const int64_t pos = stream.Position();
    const int64_t rest = std::max<int64_t>(stream.Size() - pos, 0);
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        stream.Seek(rest, TSeekOrigin::soCurrent);
        return QByteArray::fromRawData(reinterpret_cast<const char*>(memory->Memory()) + pos,
                                       qsizetype(rest));
    }
    EnsureMemoryFor(uint64_t(rest));
    QByteArray data;
    data.resize(qsizetype(rest));
    for (int64_t done = 0; done < rest;) {
        const int32_t chunk = int32_t(std::min<int64_t>(rest - done, 1 << 30));
        stream.ReadBuffer(data.data() + done, chunk);
        done += chunk;
    }
    return data;
}

// The part of the painter's surface, in its own coordinates, that a drawing
// can reach: its clip, or else the whole device.
QRect PaintableArea(const QPainter& painter)
{
    if (painter.hasClipping())
        return painter.clipBoundingRect().toAlignedRect();
    const QPaintDevice* device = painter.device();
    bool invertible = false;
    const QTransform toPainter = painter.combinedTransform().inverted(&invertible);
    if (!device || !invertible)
        return QRect(QPoint(INT_MIN / 2, INT_MIN / 2), QPoint(INT_MAX / 2, INT_MAX / 2));
    return toPainter.mapRect(QRectF(0, 0, device->width(), device->height())).toAlignedRect();
}

}  // namespace

// --- bitmap ---

void TBitmap::LoadFromStream(TStream& stream)
{
    // The new pixels replace the old ones only once read completely.
    SetImage(ReadBmp(stream));
}

void TBitmap::LoadFromMemoryStream(TMemoryStream& stream)
{
    // Everything that can fail comes before the block changes owner: a
    // failed load leaves both the bitmap and the stream as they were.
    if (const std::optional<TBmpRowsInPlace> rows = FindRowsInPlace(stream)) {
        uint8_t* const block = const_cast<uint8_t*>(stream.Memory());
        const uint8_t* const first = block + stream.Position() + rows->offset;
        // Read-only: a change to the pixels copies them first. The image
        // frees the block once its last copy is gone.
        QImage image(first, rows->width, rows->height, rows->bytesPerLine, QImage::Format_BGR888, FreeLarge,
                     block);
        if (!image.isNull()) {
            stream.TakeMemory().release();  // owned by the image from here on
            image_ = std::move(image);
            bottomUp_ = rows->bottomUp;
            return;
        }
        // A size the image cannot describe: the ordinary read reports it.
    }
    LoadFromStream(stream);
}

void TBitmap::SetImage(QImage image)
{
    if (!image.isNull() && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_BGR888 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image_ = std::move(image);
    bottomUp_ = false;
}

void TBitmap::Assign(const TBitmap& source)
{
    image_ = source.image_;
    bottomUp_ = source.bottomUp_;
}

void TBitmap::Draw(QPainter& painter, int x, int y) const
{
    if (!bottomUp_) {
        painter.drawImage(x, y, image_);
        return;
    }
    // Qt knows no upward rows, so each row that can show is drawn as an
    // image of its own, in place. A mirroring transform would do it in one
    // call, but sends Qt down its general transformed path, which took 1.3
    // to 2 times the processor time of a plain drawing; rows one by one cost
    // about the same as the plain drawing.
    const QRect area = PaintableArea(painter).intersected(QRect(x, y, image_.width(), image_.height()));
    if (area.isEmpty())
        return;
    const int height = image_.height();
    const size_t left = size_t(area.left() - x) * size_t(image_.depth() / 8);
    for (int top = area.top(); top <= area.bottom(); ++top) {
        const QImage row(image_.constScanLine(height - 1 - (top - y)) + left, area.width(), 1,
                         image_.bytesPerLine(), image_.format());
        painter.drawImage(area.left(), top, row);
    }
}

TColor TBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return TColor::Invalid();
    if (bottomUp_)
        y = image_.height() - 1 - y;
    if (image_.format() == QImage::Format_BGR888) {
        const uint8_t* p = image_.constScanLine(y) + size_t(x) * 3;
        return TColor::FromRgb(p[2], p[1], p[0]);
    }
    const QRgb p = reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x];
    return TColor::FromRgb(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
}

uint8_t TBitmap::Alpha(int x, int y) const
{
    if (!HasAlpha() || x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return 255;
    if (bottomUp_)
        y = image_.height() - 1 - y;
    return uint8_t(qAlpha(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]));
}

void TBitmap::SetSize(int width, int height, TColor fill)
{
    QImage image = NewRgb32Image(width, height);
    image.fill(ToQColor(fill));
    image_ = std::move(image);
    bottomUp_ = false;
}

// --- icon ---

void TIcon::LoadFromStream(TStream& stream)
{
    QByteArray data = ReadRest(stream);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage image = ReadImageGuarded(reader);
    if (image.isNull())
        throw EInvalidGraphic::InvalidIcon();
    image_ = std::move(image);
}

void TIcon::Draw(QPainter& painter, int x, int y) const
{
    painter.drawImage(x, y, image_);
}

// --- picture ---

TBitmap* TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get()))
        return bitmap;
    graphic_ = std::make_unique<TBitmap>();
    Changed();
    return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    Changed();
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange();
}

namespace {

// The kinds that Qt's readers read for us, by extension.
const char* QtPictureFormat(const std::string& ext)
{
    if (ext == "png" || ext == "gif" || ext == "webp")
        return ext.c_str();
    if (ext == "tif" || ext == "tiff")
        return "tiff";
    return nullptr;
}

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName)
{
    LoadFromFileAs(fileName, LowerExtension(fileName));
}

void TPicture::LoadFromFileAs(const std::string& fileName, const std::string& ext)
{
    std::unique_ptr<TGraphic> graphic;
    if (ext == "bmp")
        graphic = std::make_unique<TBitmap>();
    else if (ext == "ico")
        graphic = std::make_unique<TIcon>();
    else if (const char* format = QtPictureFormat(ext)) {
        // WebP and TIFF come with a package of Qt's plugins of their own:
        // without it the kind cannot be handled at all, which is not the
        // same as a damaged file.
        if (!QImageReader::supportedImageFormats().contains(QByteArray(format)))
            throw EInvalidGraphic::UnknownExtension(ext);
        TFileStream stream(fileName, fmOpenRead);
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(ReadPicture(stream, format));
        SetGraphic(std::move(bitmap));
        return;
    } else
        throw EInvalidGraphic::UnknownExtension(ext);
    TFileStream stream(fileName, fmOpenRead);
    graphic->LoadFromStream(stream);
    // A stream's empty rest is an empty bitmap, but an empty file is a
    // damaged picture, not one of no pixels.
    // (An icon raises for itself.)
    if (graphic->Empty())
        throw EInvalidGraphic::InvalidBitmap();
    SetGraphic(std::move(graphic));
}
