// The export command line's batch: each picture loaded as the window loads
// it, its page built and saved as the window's save button does, several
// pictures at once.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/StreamedCells.h"
#include "cli/WholePicture.h"
#include "engine/SizeLimit.h"

struct TPageJob {
    QString picture;
    QString page;
};

// Where each picture's page goes: with no output, beside the picture
// (photo.jpg -> photo.html); for one picture the output is the page unless
// it is an existing folder or ends in "/"; for several it is a folder.
// Gives the usage error when the output is a file but several pictures are
// named, or when two pictures would write one page.
// Pictures of the page (TOutputFormat::Png) are named .png instead.
std::variant<std::vector<TPageJob>, std::string> PlanPages(const QStringList& pictures, const QString& output,
                                                           TOutputFormat format = TOutputFormat::Html);

// The frame of a picture of the given (upright) size under the settings.
TCellFrame ExportFrame(const TExportSettings& settings, int32_t width, int32_t height);
// The page's settings for that frame: its corner and cell count, the rest
// as the settings say. Both ways to a page build it from these, as the
// window's save does.
TPageSettings FramePageSettings(const TExportSettings& settings, const TCellFrame& frame);

// With --verbose under a size limit, the line that reports the page:
// "98,304 バイト (平均色差 1.2, 最大 4.8)"; otherwise nothing.
std::optional<std::string> LimitReportLine(const TExportSettings& settings, const TTextArtPage& page,
                                           const TLimitReport& report);

// The warning for a frame of which no cell touches the picture of the given
// size (every cell of its page is then black), naming the frame and the
// picture; nothing when a cell touches it.
std::optional<std::string> FrameOutsideWarning(const TCellFrame& frame, int32_t width, int32_t height);

// Writes the page of the inputs and cells into the file as the settings ask:
// the page (WritePageFile), or with the PNG format the page as a picture,
// through the writer SetPagePictureWriter installed. Gives the
// LimitReportLine. Raises what the builder and the writer raise, and for a
// picture without a writer.
// The cells' blocks, for a page that chooses its glyphs by them, come from
// readBlock.
std::optional<std::string> WritePageOutput(const std::string& fileName, const TExportSettings& settings,
                                           const TExportInputs& inputs, const TReadPixel& readPixel,
                                           const TReadBlock& readBlock = {});

// The way pictures of pages are painted and written: it needs Qt's GUI
// libraries, which the command line's own code does not link; the window
// library installs it (UsePagePictures, app/PagePicture.h).
struct TPagePreview;
using TPagePictureWriter = void (*)(const std::string& fileName, const TPagePreview& page, int scale);
void SetPagePictureWriter(TPagePictureWriter writer);

// With --frame N past the picture's frame count (a still picture has one),
// the usage error that names the count; nothing otherwise, also for a file
// that cannot be read (its conversion says why).
std::optional<std::string> FrameCountError(const TExportSettings& settings, const QString& picture);

// Messages on one line, as a failure is reported.
std::string JoinedMessages(const std::vector<std::string>& texts);

// The way through the whole picture that ConvertPicture takes (tests count it).
using TWholePictureWay = std::optional<std::string> (*)(const TPageJob& job, const TExportSettings& settings,
                                                        std::vector<std::string>* warnings);

struct TConvertWay {
    TRowSplit split = TRowSplit::None;  // whether a JPEG may take a second thread
    bool streamRows = true;             // false: always through the whole picture, as the window loads it
    TWholePictureWay whole = ConvertWholePicture;  // the way through the whole picture (tests count it)
};
// Loads one picture, as the kind its first bytes say (PictureKindOfFile),
// and writes its page; with --animate an animated GIF's or WebP's page of
// all its frames, with --frame N above 1 the page of that frame. Empty when the page was written; otherwise
// what the window would have shown for the failure: the decoder's messages, or the error report's text (a
// size limit that cannot be met among them: no page is written). `warnings` receives decoder messages that
// did not stop the decode, the frame's FrameOutsideWarning, and last the LimitReportLine; with `strict` the
// frame's warning is a failure instead, and no page is written.
std::optional<std::string> ConvertPicture(const TPageJob& job, const TExportSettings& settings,
                                          std::vector<std::string>* warnings = nullptr, TConvertWay way = {});

// Runs the whole batch: 0 when every page was written, 1 when some picture
// failed (one line on standard error each, the other pages still written),
// 2 for a usage error found in planning.
int RunExportBatch(const TExportSettings& settings);
