// The command line's short way to a JPEG's cells: the decoder's rows go
// straight into the cell sums as they come, so the picture is never held
// whole, and a photograph that is the only one at work is decoded in two
// parts at once. The cells are those the window's export reads from the
// decoded and upright picture; where this way cannot promise that (a
// damaged file, output that is no 24-bit or grey BMP, a frame beyond the
// coordinates) it gives nothing and the caller takes the load command's
// way, which reports the file as the window does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/CellAverage.h"
#include "engine/IJGJpeg.h"

struct TStreamedCells {
    TCellFrame frame;           // in the upright picture
    std::vector<TColor> cells;  // frame.N x frame.N, row by row, upright
    int32_t pictureWidth = 0;   // the upright picture's size
    int32_t pictureHeight = 0;
    // With blocks asked for, the sums they come from (the picture upright).
    std::optional<TCellSums> sums;

    TColor Cell(int32_t j, int32_t i) const { return cells[size_t(i) * size_t(frame.N) + size_t(j)]; }
    // The block of cell (j, i) in the grid asked for.
    void Block(int32_t j, int32_t i, float* block) const { sums->Block(j, i, block); }
};

// The frame for an upright picture of the given size.
using TFrameFor = std::function<TCellFrame(int32_t width, int32_t height)>;

// Whether a file of one scan is decoded in two parts by two threads, each
// with a decoder of its own on the same file.
enum class TRowSplit {
    None,
    WhenACoreIsIdle,  // a split costs a third more processor time in all
    Always,
};

// The cells of the file's frame, or nothing (see above). When nothing
// comes for a reason that the load command's way would give as well, with
// the same words (a damaged file whose first message is an error, too many
// scans, a picture past the pixel limit), `answer` receives the failure as
// that way reports it, and the file need not be decoded again.
// With `blocks`, the cells' blocks in that grid too (字形を選ぶ); only for a
// picture stored upright, nothing otherwise.
std::optional<TStreamedCells> StreamCells(const std::string& fileName, const TJpegOutputSettings& settings,
                                          const TFrameFor& frameFor, TRowSplit split,
                                          std::string* answer = nullptr,
                                          const std::optional<TBlockGrid>& blocks = std::nullopt);

// The frame mapped onto the picture as the file stores it: the blocks of
// an upright frame are blocks of the stored picture, the cells only lie
// turned. Nothing when the mapped frame leaves the coordinates.
std::optional<TCellFrame> StoredFrame(const TCellFrame& upright, int32_t storedWidth, int32_t storedHeight,
                                      TOrientation orientation);
