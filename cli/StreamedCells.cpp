#include "cli/StreamedCells.h"

#include <QPoint>
#include <QSize>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "jpeg/ExifOrientation.h"
#include "engine/JpegRows.h"
#include "engine/ErrorText.h"
#include "engine/PixelLimit.h"
#include "engine/Streams.h"

namespace {

// Below this many rows a second thread costs more than it saves.
constexpr int32_t kMinRowsToSplit = 256;

// The share of the rows the upper part takes. The lower part's thread
// first passes over the upper rows, which still costs their entropy
// decoding: about two thirds of a photograph's whole decode at quality 90.
// Both threads take equally long (by their processor times) at three
// quarters.
constexpr double kUpperShare = 0.75;

// Whether a core is idle now: fewer tasks ready to run (this one among
// them) than the machine has cores. The split's extra processor time pays
// only on a core nobody else wants.
bool CoreIdleNow()
{
    std::FILE* file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return true;
    double a = 0, b = 0, c = 0;
    int running = 0, tasks = 0;
    const int read = std::fscanf(file, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &tasks);
    std::fclose(file);
    const unsigned cores = std::thread::hardware_concurrency();
    return read != 5 || cores == 0 || unsigned(running) < cores;
}

TCellSums::TLayout LayoutOf(const TJpegRowReader& reader)
{
    return reader.Grey() ? TCellSums::TLayout::Grey : TCellSums::TLayout::Rgb;
}

// Rows [first, end) of the file into sums, only the frame's columns
// decoded in full.
void SumRows(TJpegRowReader& reader, TCellSums& sums, int32_t first, int32_t end, bool readToEnd)
{
    const TCellSums::TLayout layout = LayoutOf(reader);
    reader.ReadRows(
        first, end, readToEnd,
        [&sums, layout](int32_t y, const uint8_t* pixels, int32_t firstColumn) {
            sums.AddRow(y, pixels, layout, firstColumn);
        },
        sums.FirstColumn(), sums.EndColumn());
}

// The frame's rows of the file, on one thread or split between two.
void SumFrameRows(const std::string& fileName, const TJpegOutputSettings& settings, TJpegRowReader& reader,
                  TCellSums& sums, TRowSplit split)
{
    const int32_t first = sums.FirstRow();
    const int32_t end = sums.EndRow();
    if (split == TRowSplit::None || !reader.Splittable() || end - first < kMinRowsToSplit ||
        (split == TRowSplit::WhenACoreIsIdle && !CoreIdleNow())) {
        SumRows(reader, sums, first, end, true);
        return;
    }
    const int32_t middle = first + int32_t((end - first) * kUpperShare);
    TCellSums lowerSums = sums;
    std::exception_ptr lowerFailure;
    std::thread lower;
    try {
        lower = std::thread([&] {
            try {
                TJpegRowReader lowerReader(fileName, settings);
                SumRows(lowerReader, lowerSums, middle, end, true);
            } catch (...) {
                lowerFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        SumRows(reader, sums, first, end, true);  // no thread to be had
        return;
    }
    try {
        SumRows(reader, sums, first, middle, false);
    } catch (...) {
        lower.join();
        throw;
    }
    lower.join();
    if (lowerFailure)
        std::rethrow_exception(lowerFailure);
    sums.Add(lowerSums);
}

// Where upright point (x, y) lies in the stored picture, as
// OrientedToStored has it, in 64 bits.
void MapToStored(const TOrientationMap& m, int64_t x, int64_t y, int64_t& sx, int64_t& sy)
{
    sx = m.origin.x() + x * m.alongX.x() + y * m.alongY.x();
    sy = m.origin.y() + x * m.alongX.y() + y * m.alongY.y();
}

}  // namespace

std::optional<TCellFrame> StoredFrame(const TCellFrame& upright, int32_t storedWidth, int32_t storedHeight,
                                      TOrientation orientation)
{
    if (orientation == TOrientation::Stored)
        return upright;
    const TOrientationMap map = OrientedToStoredMap(QSize(storedWidth, storedHeight), orientation);
    const int64_t last = int64_t(upright.N) * upright.K - 1;
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    MapToStored(map, upright.X0, upright.Y0, x1, y1);
    MapToStored(map, upright.X0 + last, upright.Y0 + last, x2, y2);
    const int64_t x0 = std::min(x1, x2);
    const int64_t y0 = std::min(y1, y2);
    if (x0 < INT32_MIN || y0 < INT32_MIN || x0 + last >= INT32_MAX || y0 + last >= INT32_MAX)
        return std::nullopt;
    return TCellFrame{int32_t(x0), int32_t(y0), upright.N, upright.K};
}

std::optional<TStreamedCells> StreamCells(const std::string& fileName, const TJpegOutputSettings& settings,
                                          const TFrameFor& frameFor, TRowSplit split, std::string* answer,
                                          const std::optional<TBlockGrid>& blocks)
{
    try {
        TJpegRowReader reader(fileName, settings);
        const TOrientation orientation = reader.Orientation();
        const QSize upright = OrientedSize(QSize(reader.Width(), reader.Height()), orientation);

        TStreamedCells result;
        result.pictureWidth = upright.width();
        result.pictureHeight = upright.height();
        result.frame = frameFor(upright.width(), upright.height());
        const std::optional<TCellFrame> stored =
            StoredFrame(result.frame, reader.Width(), reader.Height(), orientation);
        if (!stored)
            return std::nullopt;
        // A turned picture's blocks would lie turned in their cells.
        if (blocks && orientation != TOrientation::Stored)
            return std::nullopt;
        TCellSums sums(reader.Width(), reader.Height(), *stored);
        if (blocks)
            sums.KeepBlocks(*blocks);
        SumFrameRows(fileName, settings, reader, sums, split);

        const int32_t n = result.frame.N;
        result.cells.resize(size_t(n) * size_t(n));
        const QSize grid(n, n);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                const QPoint cell = OrientedToStored(QPoint(j, i), grid, orientation);
                result.cells[size_t(i) * size_t(n) + size_t(j)] = sums.Cell(cell.x(), cell.y());
            }
        if (blocks)
            result.sums = std::move(sums);
        return result;
    } catch (const EJpegRowsRefused& refused) {
        // The decoder's one message, as the load command's way joins them.
        if (answer)
            *answer = refused.Message();
        return std::nullopt;
    } catch (const EPictureTooLarge& tooLarge) {
        if (answer)
            *answer = ReportText(tooLarge.Message());
        return std::nullopt;
    } catch (...) {
        // Whatever else went wrong, the load command's way says it as the
        // window does.
        return std::nullopt;
    }
}
