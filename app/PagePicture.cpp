/*
 * Turns a page preview into a picture in stages: its pixel size, the painted image, the PNG bytes,
 * then the file. Each stage calls the one before it, so the scale check in PaintPagePicture guards
 * both the batch's writer and the window's save. Both hand the PNG over as a TTextArtPage, the
 * form the page writers take.
 */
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
    // A negative N counts as an empty page, 0 x 0 pixels.
    const int n = std::max(page.N, 0);
    if (page.SquareCells)
        return {n * kSquareCellPixels * scale, n * kSquareCellPixels * scale};
    // Rounded once for the whole side, so fractions of a cell do not add up over n cells.
    return {int(std::lround(n * kPlainCellWidth * scale)), int(std::lround(n * kPlainCellHeight * scale))};
}

QImage PaintPagePicture(const TPagePreview& page, int scale)
{
    CheckScale(scale);
    // PaintPagePreview writes its rows as QRgb values, which needs four bytes a pixel.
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
    // The header carries the whole PNG; the other fields keep their defaults.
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
    // As the HTML save: built whole before the name is asked for.
    return SaveBuiltPage(inputs.n, progressBar, saveDialog, [&](const TRowDone& onRowDone) {
        TTextArtPage bytes;
        bytes.Header = PagePicturePng(BuildPagePreview(inputs, readPixel, onRowDone, readBlock), scale);
        return bytes;
    });
}
