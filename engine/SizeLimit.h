// 上限: a page made to fit a size limit. Cells that follow each other in
// the page's run order share a colour run when their colours lie within a
// tolerance of the run's colour; the run's colour is the linear-light
// average of its cells. The smallest tolerance whose page fits is taken.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/TextArtPage.h"
#include "engine/Color.h"
#include "engine/CountText.h"  // SizeLimitMessage

// The bytes a colour run's tag adds to a page: every run but the first
// opens with one, and the first one's missing "</font>" is the closing line.
inline constexpr int64_t kRunTagBytes = 29;
// The bytes each row adds after its cells: "<BR>" and the line end.
inline constexpr int64_t kRowEndBytes = 6;

// The CIEDE2000 difference between a page's cells and the cells it was
// made from.
struct TColourDifference {
    double mean = 0;
    double largest = 0;
};

// What a page under a limit holds, for the preview and the command line's
// report.
struct TLimitReport {
    std::vector<TColor> cells;        // the page's colours, row by row
    std::vector<TColor> backgrounds;  // with cell backgrounds, theirs; else empty
    TColourDifference difference;
    double tolerance = 0;  // the merge's, in Lab; 0 for a page the limit left as it was
};

// The page of a list of cell colours (N x N, row by row, resolved), as the
// export writes it.
using TBuildFromCells = std::function<TTextArtPage(const std::vector<TColor>& cells)>;

// The number of colour runs the page builder opens for the cells: one, and
// one more at every change of colour along the run order.
int64_t RunCount(const std::vector<TColor>& cells);

// The merge of the runs for a tolerance t. RunCount(t) is the number of runs
// of the page of Colours(t), counted without making it. The cells must
// outlive it.
class TRunMerge {
public:
    // `store`, when given, is memory for the merge's Lab values that an
    // earlier merge gave back.
    explicit TRunMerge(const std::vector<TColor>& cells, std::vector<float> store = {});

    // Stops counting once the count passes `atMost` (and gives more).
    int64_t RunCount(double t, int64_t atMost = INT64_MAX) const;
    // The merge's runs without their colours, at least RunCount(t): a count
    // past `atMost` is the count so far taken over all cells at the rate it
    // had when it stopped, a guess for choosing the next tolerance to try.
    int64_t EstimatedRunCount(double t, int64_t atMost) const;
    // The memory of the Lab values, for the next merge.
    std::vector<float> TakeStore() && { return std::move(lab_); }
    std::vector<TColor> Colours(double t) const;
    // The same into `colours`, whose memory it keeps when large enough.
    void Colours(double t, std::vector<TColor>& colours) const;

private:
    template <typename TRunDone>
    void Merge(double t, TRunDone&& runDone) const;

    std::vector<float> lab_;  // L, a, b of each cell
    const std::vector<TColor>& cells_;
};

// The page of `cells` within maxBytes, building only the page it gives:
// `fixed` is the size of the page of `cells` less its run tags, so that a
// page of R runs is fixed + kRunTagBytes * R bytes. The page of `cells`
// itself when it fits; otherwise the page of the merged runs for the
// smallest tolerance (CIE76 in Lab, to a hundredth or 2 % of it) that
// fits. A limit below the page of a single run raises an Exception with
// SizeLimitMessage. `report`, when given, receives the page's cells and
// their difference from `cells`.
TTextArtPage LimitPageSize(const std::vector<TColor>& cells, int64_t fixed, int64_t maxBytes,
                           const TBuildFromCells& build, TLimitReport* report = nullptr);

// The page of cells with backgrounds of their own (BuildCellBackgroundPage)
// within maxBytes (0: no limit), as LimitPageSize: the inks and the
// backgrounds are merged each with the same tolerance, the smallest whose
// page fits. The difference reported is over inks and backgrounds both.
TTextArtPage LimitCellBackgroundPage(const std::vector<TColor>& inks, const std::vector<TColor>& backgrounds,
                                     const TCellCharacters& characters, int32_t n, const std::string& title,
                                     TColor background, bool squareCells, int64_t maxBytes,
                                     TLimitReport* report = nullptr);

// `fixed` for the N x N page whose 1 x 1 page, with the same glyph, title,
// background and header, has oneCellBytes.
int64_t PageBytesWithoutRuns(int64_t oneCellBytes, int32_t n, size_t glyphBytes);

// The CIEDE2000 difference of each cell of `page` from the same cell of
// `original`: the mean and the largest.
TColourDifference ColourDifference(const std::vector<TColor>& page, const std::vector<TColor>& original);
