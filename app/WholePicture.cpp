#include "cli/WholePicture.h"

#include <exception>
#include <utility>

#include "app/CanvasCells.h"
#include "cli/ExportBatch.h"
#include "app/LoadCommand.h"
#include "cli/PictureKind.h"
#include "engine/CellAverage.h"
#include "engine/FrameCells.h"
#include "platform/FileNames.h"
#include "export/HtmlExport.h"
#include "engine/TextArtPage.h"
#include "engine/IJGJpeg.h"
#include "platform/Application.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"

namespace {

// The picture's bitmap, as the window's export reads it from the view.
const TBitmap& BitmapOf(const TPicture& picture)
{
    const auto* bitmap = dynamic_cast<const TBitmap*>(picture.Graphic());
    if (!bitmap)
        throw EInvalidGraphicOperation::NoBitmap();
    return *bitmap;
}

// The page of one picture, read as the window's export reads the view (the
// frame's cells over the bitmap), written as the settings ask.
std::optional<std::string> WritePage(const std::string& fileName, const TBitmap& bitmap,
                                     const TExportSettings& settings)
{
    const TCellFrame frame = ExportFrame(settings, bitmap.Width(), bitmap.Height());
    const TBitmapRows rows(bitmap);
    TFrameCells cells(rows.Rows(), frame, settings.background);
    // The blocks only for a page that chooses by them: summing them costs.
    const TReadBlock blocks =
        ChoosesShapes(settings) ? cells.ReadBlock(PageBlockGrid(settings)) : TReadBlock();
    return WritePageOutput(fileName, settings, FramePageSettings(settings, frame), cells.ReadPixel(), blocks);
}

}  // namespace

std::optional<std::string> ConvertWholePicture(const TPageJob& job, const TExportSettings& settings,
                                               std::vector<std::string>* warnings)
{
    // A decoder of its own for every picture: the component keeps all of a
    // decode's state in itself and in the decode's records, and reports on
    // the calling thread, so jobs on their own threads share nothing of it.
    std::vector<std::string> messages;
    try {
        TIJGJpeg decoder;
        decoder.SetOutputSettings(WindowOutputSettings());

        TPicture picture;
        TLoadPorts ports;
        ports.ShowMessage = [&messages](const std::string& text) { messages.push_back(text); };
        TLoadCommand load(picture, decoder, std::move(ports));
        load.BindDecoderEvents();
        // The kind the file's bytes say, whatever its name says.
        if (!load.Load(FileNameBytes(job.picture), PictureKindOfFile(FileNameBytes(job.picture))))
            return messages.empty() ? std::string("not loaded") : JoinedMessages(messages);

        const TBitmap& bitmap = BitmapOf(picture);
        const TCellFrame frame = ExportFrame(settings, bitmap.Width(), bitmap.Height());
        if (const auto outside = FrameOutsideWarning(frame, bitmap.Width(), bitmap.Height())) {
            messages.push_back(*outside);
            if (settings.strict)
                return JoinedMessages(messages);
        }
        if (const auto report = WritePage(FileNameBytes(job.page), bitmap, settings))
            messages.push_back(*report);
    } catch (...) {
        return TApplication::ReportText(TApplication::MessageOf(std::current_exception()));
    }
    if (warnings)
        *warnings = std::move(messages);
    return std::nullopt;
}
