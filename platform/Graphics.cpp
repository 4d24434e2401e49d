#include "platform/Graphics.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

std::vector<char> ReadRest(TStream& stream)
{
    const int64_t rest = stream.Size() - stream.Position();
    std::vector<char> data(size_t(std::max<int64_t>(rest, 0)));
    if (!data.empty())
        stream.ReadBuffer(data.data(), int32_t(data.size()));
    return data;
}

QImage DecodeWithQt(const std::vector<char>& data, const char* format)
{
    QByteArray bytes = QByteArray::fromRawData(data.data(), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

}  // namespace

// --- bitmap ---

void TBitmap::LoadFromStream(TStream& stream)
{
    const std::vector<char> data = ReadRest(stream);
    if (data.empty()) {
        SetImage(QImage());
        return;
    }
    if (data.size() < 2 || data[0] != 'B' || data[1] != 'M')
        throw EInvalidGraphic::InvalidBitmap();
    QImage image = DecodeWithQt(data, "bmp");
    if (image.isNull())
        throw EInvalidGraphic::InvalidBitmap();
    SetImage(std::move(image));
}

void TBitmap::SetImage(QImage image)
{
    if (!image.isNull() && image.format() != QImage::Format_RGB32)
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
    const QRgb p = reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x];
    return TColor::FromRgb(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)));
}

void TBitmap::SetSize(int width, int height, TColor fill)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() && width > 0 && height > 0)
        throw EOutOfMemory();
    image.fill(ToQColor(fill));
    image_ = std::move(image);
}

// --- icon ---

void TIcon::LoadFromStream(TStream& stream)
{
    QImage image = DecodeWithQt(ReadRest(stream), "ico");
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
