// The loaders behind ReadPicture (PictureReader.h), a file for each kind
// (PngLoader.cpp, GifLoader.cpp, WebpLoader.cpp, TiffLoader.cpp), and what
// those through Qt's image readers share (PictureReader.cpp): the stream as
// Qt's device, the declared size checked before the read, our 32-bit form.
// Only the reader's own files include this.
#pragma once

#include "platform/GuiOnly.h"

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/Streams.h"

class QImageReader;

QImage ReadPngPicture(TStream& stream);
QImage ReadGifPicture(TStream& stream);
QImage ReadWebpPicture(TStream& stream);
QImage ReadTiffPicture(TStream& stream);

// Any other kind Qt reads, with the same checks.
QImage ReadQtPicture(TStream& stream, const char* format);

// The stream from its position on, as the device that Qt's readers read.
// Unbuffered, so that the stream's position is always the device's.
class TStreamDevice : public QIODevice {
public:
    explicit TStreamDevice(TStream& stream) : stream_(stream), start_(stream.Position())
    {
        size_ = std::max<int64_t>(stream.Size() - start_, 0);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

    bool seek(qint64 pos) override
    {
        if (pos < 0 || pos > size_ || !QIODevice::seek(pos))
            return false;
        stream_.Seek(start_ + pos, TSeekOrigin::soBeginning);
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Qt's readers call in from C libraries: nothing may be thrown
        // through them, a failed read is an error that they report.
        try {
            qint64 done = 0;
            while (done < maxSize) {
                const int32_t chunk =
                    int32_t(std::min<qint64>(maxSize - done, std::numeric_limits<int32_t>::max()));
                const int32_t got = stream_.Read(data + done, chunk);
                if (got <= 0)
                    break;
                done += got;
            }
            return done;
        } catch (...) {
            return -1;
        }
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    TStream& stream_;
    int64_t start_ = 0;
    int64_t size_ = 0;
};

// Reads the reader's image after checking its declared size against the
// memory and the pixel limit, with Qt's limit on a picture's memory raised
// to what the check allowed. An invalid size is not checked: Qt's own limit
// stands guard. A null image when Qt could not read it.
QImage ReadCheckedImage(QImageReader& reader, const QSize& size);

// The image read in our form; EInvalidGraphic (invalid bitmap) when it is
// null, EOutOfMemory when there is no room for the form.
QImage InBitmapForm(QImage image);
