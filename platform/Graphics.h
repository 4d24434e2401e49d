// Pictures: a bitmap with pixel reads, an icon, and the picture that holds
// one of them and loads files by extension.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Color.h"

class QPainter;
class TStream;
class TMemoryStream;

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Reads the graphic from the stream's current position to its end.
    virtual void LoadFromStream(TStream& stream) = 0;
    // Draws unscaled with the top-left corner at (x, y).
    virtual void Draw(QPainter& painter, int x, int y) const = 0;
};

class TBitmap : public TGraphic {
public:
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    // An empty rest gives an empty bitmap. Otherwise a BMP file image: a bad
    // header raises EInvalidGraphic (invalid bitmap), a stream that ends
    // early EReadError, a picture too large for the memory EOutOfMemory.
    // The bitmap keeps its old pixels when the read fails.
    void LoadFromStream(TStream& stream) override;
    // The same picture, the same errors, but a 24-bit uncompressed BMP is
    // not copied: the bitmap takes over the stream's block and shows the
    // rows where they are, and the stream is left empty. Meant for a stream
    // made only to hand a picture over, as the decoder's output is; other
    // forms are read as LoadFromStream reads them and leave the stream whole.
    //
    // An operation of its own rather than a side effect of LoadFromStream:
    // a caller that reads a stream does not expect to find it emptied, and
    // only the one who made the stream knows that nobody needs it after.
    void LoadFromMemoryStream(TMemoryStream& stream);
    void Draw(QPainter& painter, int x, int y) const override;

    // The pixel at (x, y), or the invalid colour outside the bitmap. For a
    // picture with transparency, the colour without its opacity.
    TColor Pixel(int x, int y) const;
    // A picture with transparency keeps its pixels as Format_ARGB32, colours
    // not premultiplied; the opacity of (x, y) is 0 (transparent) to 255,
    // and 255 for every pixel of other bitmaps and outside.
    bool HasAlpha() const { return image_.format() == QImage::Format_ARGB32; }
    uint8_t Alpha(int x, int y) const;
    // A bitmap of the given size filled with one colour.
    void SetSize(int width, int height, TColor fill = clWhite);
    // Pixels are kept as 32-bit RGB, as the 24-bit BGR of a BMP file of
    // that form (Format_BGR888), or as 32-bit ARGB for a picture with
    // transparency; other formats are converted to the first or the last. Rows are kept top row first, except
    // after a load that took a stream's block: BottomUp() then tells that the bottom row comes first.
    const QImage& Image() const { return image_; }
    bool BottomUp() const { return bottomUp_; }
    // Takes an image whose top row comes first.
    void SetImage(QImage image);
    // Shares the source's pixels, without a copy.
    void Assign(const TBitmap& source);

private:
    QImage image_;
    bool bottomUp_ = false;
};

class TIcon : public TGraphic {
public:
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    // Raises EInvalidGraphic (invalid icon) when the data is no icon.
    void LoadFromStream(TStream& stream) override;
    void Draw(QPainter& painter, int x, int y) const override;

private:
    QImage image_;
};

class TPicture {
public:
    TGraphic* Graphic() const { return graphic_.get(); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Makes the picture a bitmap: a bitmap already there is kept, any other
    // graphic is dropped for an empty bitmap.
    TBitmap* Bitmap();
    void SetGraphic(std::unique_ptr<TGraphic> graphic);

    // Picks the kind by the lower-cased extension of the file-name part:
    // "bmp" a bitmap, "ico" an icon, "png", "gif" (the first frame), "webp",
    // "tif" and "tiff" a bitmap read by Qt's readers (ReadPicture, with the
    // transparency the picture has; where Qt has no reader for the kind, as
    // without its WebP and TIFF plugins, the extension is refused as below);
    // any other extension, an empty one and
    // the metafile extensions "emf" and "wmf" included (metafiles cannot be
    // drawn here), raises EInvalidGraphic "拡張子 .%s の画像形式は処理できません"
    // before the file is opened. Opens the file read-only (EFOpenError when
    // it cannot) and replaces the graphic only after a complete read; an
    // empty file is a damaged one (EInvalidGraphic, invalid bitmap or
    // icon). On any failure the picture keeps its graphic.
    void LoadFromFile(const std::string& fileName);
    // The same for a kind given as such an extension (lower case), whatever
    // the name says.
    void LoadFromFileAs(const std::string& fileName, const std::string& ext);

    // Called after the graphic was replaced or its content changed.
    std::function<void()> OnChange;
    void Changed();

private:
    std::unique_ptr<TGraphic> graphic_;
};
