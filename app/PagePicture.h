// 画像で保存: the page as a picture, as browsers draw it. Each cell's glyph
// (or the phrase's character) in its colour on the page's background, the
// cells at the page's shape and size, times a whole scale, and nothing
// else: no title, no margins. Drawn by the preview's own painting, so the
// picture is the preview at the page's size.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>
#include <QSize>
#include <string>

#include "export/HtmlExport.h"
#include "export/PagePreview.h"

class TProgressBar;

// The picture's size in pixels: square cells kSquareCellPixels a side,
// plain cells kPlainCellWidth x kPlainCellHeight, times the scale.
QSize PagePictureSize(const TPagePreview& page, int scale);

// The picture itself (32-bit RGB): PaintPagePreview at PagePictureSize.
// Raises for a scale outside kMinPictureScale..kMaxPictureScale.
QImage PaintPagePicture(const TPagePreview& page, int scale);

// The picture as the bytes of a PNG file.
std::string PagePicturePng(const TPagePreview& page, int scale);

// Writes that PNG as the page writer writes a page (WritePageFile): a
// regular file replaced whole or not at all. Raises what it raises.
void WritePagePicture(const std::string& fileName, const TPagePreview& page, int scale);

// Makes WritePagePicture the export batch's way to write pictures
// (SetPagePictureWriter), for a command line run in the window library.
void UsePagePictures();

// The window's 画像で保存, as ExportHtmlPage is its HTMLで保存: the page built
// while the bar follows its rows, then the dialog, then the file. True when
// the picture was written; false when the dialog was cancelled. A page that
// is refused leaves the bar empty.
// The cells' blocks, for a page that chooses its glyphs by them, come from
// readBlock.
bool ExportPagePicture(const TExportInputs& inputs, const TReadPixel& readPixel, int scale,
                       TProgressBar& progressBar, ISaveDialog& saveDialog, const TReadBlock& readBlock = {});
