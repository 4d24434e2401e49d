// A JPEG's rows handed to the caller as the library gives them, instead of
// into a picture: for a reader that needs each pixel once (the cell sums of
// the command line) and not the whole picture at a time. The library is set
// up as the decoder sets it up (ApplyOutputSettings), so the rows are the
// pixels of the decoder's BMP, top row first.
//
// This reader is strict where the decoder is forgiving: any message of the
// library (a warning about damaged data too) ends the read with
// EJpegRowsUnavailable, as does output the BMP would not hold as 24-bit or
// grey pixels. The caller then takes the decoder's way, which reports the
// file as the window does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/IJGJpeg.h"
#include "engine/Orientation.h"
#include "engine/Exceptions.h"

class TStream;

class EJpegRowsUnavailable : public Exception {
public:
    using Exception::Exception;
};

// The library's error that ends the decoder's decode of this file as well,
// with the same message and none before it (a damaged file, too many
// scans), where the decoder would have begun its decode (its memory there):
// the answer for the file, without a second decode.
class EJpegRowsRefused : public EJpegRowsUnavailable {
public:
    using EJpegRowsUnavailable::EJpegRowsUnavailable;
};

// Receives picture row y (0 = top) from column firstColumn on, through at
// least the columns asked for: pixels of 3 bytes red, green, blue, or of 1
// grey byte when Grey().
using TJpegRowSink = std::function<void(int32_t y, const uint8_t* pixels, int32_t firstColumn)>;

// Receives the decode's progress, position out of total, as the decoder
// counts it: a hundred steps per pass of the library, so that a file of
// several scans reports while its scans are read, before its first row.
// Called whenever the whole-number percent of a pass changes; what it
// raises ends the read.
using TJpegRowProgress = std::function<void(int32_t position, int32_t total)>;

class TJpegRowReader {
public:
    // Opens the file and reads its header. Raises the stream's errors for a
    // file that cannot be opened, EPictureTooLarge past the pixel limit
    // (where the decoder would have raised it too), EJpegRowsRefused or
    // EJpegRowsUnavailable for everything else.
    TJpegRowReader(const std::string& fileName, const TJpegOutputSettings& settings);
    // The same over a stream of the file's bytes from its position (the web
    // page's engine has the file in memory, not on a disk).
    TJpegRowReader(std::unique_ptr<TStream> stream, const TJpegOutputSettings& settings);
    ~TJpegRowReader();
    TJpegRowReader(const TJpegRowReader&) = delete;
    TJpegRowReader& operator=(const TJpegRowReader&) = delete;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    bool Grey() const { return grey_; }
    // The file's Exif orientation, read with its header.
    TOrientation Orientation() const { return orientation_; }
    // One scan holding every component: rows before a part can be passed
    // over without their colour work, so a second reader on the same file
    // can take the lower part of the picture.
    bool Splittable() const { return splittable_; }
    // Progress of the ReadRows that follows (none by default).
    void SetProgress(TJpegRowProgress progress);

    // Decodes the picture once, handing rows [firstRow, endRow) to sink in
    // order; the rows before firstRow are passed over (their data still
    // read). With readToEnd the data after endRow is read too, through the
    // end of the file, so that every message about it is raised here. Once
    // per reader. Raises what the sink raises, EJpegRowsUnavailable and the
    // stream's errors.
    // Only columns [firstColumn, endColumn) are asked for: the library
    // leaves out the colour work of whole blocks of columns well beside
    // them (their pixels would not come out otherwise at the edges).
    void ReadRows(int32_t firstRow, int32_t endRow, bool readToEnd, const TJpegRowSink& sink,
                  int32_t firstColumn = 0, int32_t endColumn = INT32_MAX);

    struct TRecords;

private:
    void ThrowIfMessage() const;
    void Destroy() noexcept;

    std::unique_ptr<TStream> stream_;
    std::unique_ptr<TRecords> records_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool grey_ = false;
    TOrientation orientation_ = TOrientation::Stored;
    bool splittable_ = false;
    bool read_ = false;
};
