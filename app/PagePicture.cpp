#include "app/PagePicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <cmath>
#include <string>

#include "cli/ExportBatch.h"
#include "app/PreviewWindow.h"
#include "engine/Exceptions.h"
#include "export/PageFile.h"
#include "platform/ProgressBar.h"

namespace {

void CheckScale(int scale)
{
    if (scale < kMinPictureScale || scale > kMaxPictureScale)
        throw Exception("画像の倍率 " + std::to_string(scale) + " は範囲外です (" +
                        std::to_string(kMinPictureScale) + " から " + std::to_string(kMaxPictureScale) +
                        " まで)");
}

}  // namespace

QSize PagePictureSize(const TPagePreview& page, int scale)
{
    const int n = std::max(page.N, 0);
    if (page.SquareCells)
        return {n * kSquareCellPixels * scale, n * kSquareCellPixels * scale};
    return {int(std::lround(n * kPlainCellWidth * scale)), int(std::lround(n * kPlainCellHeight * scale))};
}

QImage PaintPagePicture(const TPagePreview& page, int scale)
{
    CheckScale(scale);
    QImage image(PagePictureSize(page, scale), QImage::Format_RGB32);
    PaintPagePreview(image, page);
    return image;
}

std::string PagePicturePng(const TPagePreview& page, int scale)
{
    const QImage image = PaintPagePicture(page, scale);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw Exception("PNG を作れません: " + writer.errorString().toStdString());
    return buffer.data().toStdString();
}

void WritePagePicture(const std::string& fileName, const TPagePreview& page, int scale)
{
    // The page writer's way, for one block of bytes.
    TTextArtPage bytes;
    bytes.Header = PagePicturePng(page, scale);
    WritePageFile(fileName, bytes);
}

void UsePagePictures()
{
    SetPagePictureWriter(WritePagePicture);
}

bool ExportPagePicture(const TExportInputs& inputs, const TReadPixel& readPixel, int scale,
                       TProgressBar& progressBar, ISaveDialog& saveDialog, const TReadBlock& readBlock)
{
    progressBar.SetMax(inputs.n);
    progressBar.SetMin(0);
    progressBar.SetPosition(0);
    // As the HTML save: built whole before the name is asked for; a
    // refused page leaves the bar empty.
    std::string png;
    try {
        const TPagePreview page = BuildPagePreview(
            inputs, readPixel, [&progressBar](int32_t row) { progressBar.SetPosition(row); }, readBlock);
        png = PagePicturePng(page, scale);
    } catch (...) {
        progressBar.SetPosition(0);
        throw;
    }
    progressBar.SetPosition(0);
    if (!saveDialog.Execute())
        return false;
    TTextArtPage bytes;
    bytes.Header = std::move(png);
    WritePageFile(saveDialog.FileName(), bytes);
    return true;
}
