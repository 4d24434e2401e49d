#include "platform/Graphics.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "platform/BmpReader.h"
#include "platform/Exceptions.h"
#include "platform/LargeMemory.h"
#include "platform/MemoryGuard.h"
#include "platform/Streams.h"

namespace {

// The rest of the stream as one block; a memory stream's bytes are used in
// place.
QByteArray ReadRest(TStream& stream)
{
    const int64_t pos = stream.Position();
    const int64_t rest = std::max<int64_t>(stream.Size() - pos, 0);
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        stream.Seek(rest, TSeekOrigin::soCurrent);
        return QByteArray::fromRawData(reinterpret_cast<const char*>(memory->Memory()) + pos, qsizetype(rest));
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

}  // namespace

// --- bitmap ---

void TBitmap::LoadFromStream(TStream& stream)
{
    // The new pixels replace the old ones only once read completely.
    SetImage(ReadBmp(stream));
}

void TBitmap::SetImage(QImage image)
{
    if (!image.isNull() && image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_BGR888)
        image = image.convertToFormat(QImage::Format_RGB32);
    image_ = std::move(image);
}

void TBitmap::Draw(QPainter& painter, int x, int y) const
{
    painter.drawImage(x, y, image_);
}

TColor TBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return TColor::Invalid();
    if (image_.format() == QImage::Format_BGR888) {
        const uint8_t* p = image_.constScanLine(y) + size_t(x) * 3;
        return TColor::FromRgb(p[2], p[1], p[0]);
    }
    const QRgb p = reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x];
    return TColor::FromRgb(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
}

void TBitmap::SetSize(int width, int height, TColor fill)
{
    QImage image = NewRgb32Image(width, height);
    image.fill(ToQColor(fill));
    image_ = std::move(image);
}

// --- icon ---

void TIcon::LoadFromStream(TStream& stream)
{
    QByteArray data = ReadRest(stream);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage image = reader.read();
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

void TPicture::LoadFromFile(const std::string& fileName)
{
    const QString name = QString::fromStdString(fileName).section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const std::string ext = dot < 0 ? std::string() : name.mid(dot + 1).toLower().toStdString();
    std::unique_ptr<TGraphic> graphic;
    if (ext == "bmp")
        graphic = std::make_unique<TBitmap>();
    else if (ext == "ico")
        graphic = std::make_unique<TIcon>();
    else
        throw EInvalidGraphic::UnknownExtension(ext);
    TFileStream stream(fileName, fmOpenRead);
    graphic->LoadFromStream(stream);
    SetGraphic(std::move(graphic));
}
