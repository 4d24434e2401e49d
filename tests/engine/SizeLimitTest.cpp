// 上限: the size count against the page builder, pages at, under and beyond
// the limit, the untouched page a limit already met gives, and the texts
// that report it (the preview's report is tests/export/PagePreviewTest.cpp).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ColourScience.h"
#include "engine/CountText.h"
#include "engine/PagePipeline.h"
#include "engine/PageUtf8.h"
#include "engine/TextArtPage.h"
#include "engine/SizeLimit.h"
#include "engine/Exceptions.h"

namespace {

// A photograph's cells in small: smooth light, an edge, a little noise.
TColor PhotoCell(int32_t x, int32_t y)
{
    const uint32_t h = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) * 0x5bd1e995u;
    const int noise = int((h >> 24) % 7) - 3;
    const int edge = x + y > 40 ? 60 : 0;
    return TColor::FromRgb(uint8_t(std::clamp(90 + 3 * x + noise, 0, 255)),
                           uint8_t(std::clamp(60 + 2 * y + edge + noise, 0, 255)),
                           uint8_t(std::clamp(150 - x - y + noise, 0, 255)));
}

TExportInputs Inputs(int32_t n, int64_t maxBytes)
{
    TExportInputs inputs;
    inputs.x0 = 0;
    inputs.y0 = 0;
    inputs.n = n;
    inputs.maxBytes = maxBytes;
    return inputs;
}

std::vector<TColor> Cells(int32_t n, const TReadPixel& read)
{
    std::vector<TColor> cells;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            cells.push_back(ResolveColor(read(j, i)));
    return cells;
}

TBuildFromCells Builder(int32_t n, const std::string& glyph, const std::string& title, bool square)
{
    return [=](const std::vector<TColor>& cells) {
        return BuildTextArtPage([&cells, n](int32_t x, int32_t y) { return cells[size_t(y * n + x)]; }, 0, 0,
                                n, glyph, title, clBlack, {}, square);
    };
}

// The page's size less its run tags, as the export counts it: from the
// page of one cell, with each cell's character as the page writes it.
int64_t FixedBytes(int32_t n, const std::string& glyph, const std::string& title, bool square)
{
    const TTextArtPage oneCell = BuildTextArtPage([](int32_t, int32_t) { return clBlack; }, 0, 0, 1, glyph,
                                                  title, clBlack, {}, square);
    return PageBytesWithoutRuns(PageByteCount(oneCell), n, PageText(glyph).size());
}

std::string Bytes(const TTextArtPage& page)
{
    std::string s = page.Header;
    for (const std::string& line : page.Lines)
        s += line;
    return s + page.Footer;
}

// The count the bisection goes by is the builder's size, for every
// tolerance, glyph, title and shape: only the run tags change with the
// colours.
TEST(SizeLimit, TheRunCountGivesThePageBuildersSize)
{
    const struct {
        int32_t n;
        std::string glyph, title;
        bool square;
    } pages[] = {
        {1, "\x81\x9C", "", false},  {2, "", "t", false},     {33, "A", "\x91\xE8", true},
        {99, "\x81\x9A", "", false}, {5, "<", "a&b>", false},  // written as character references
    };
    for (const auto& p : pages) {
        const std::vector<TColor> cells = Cells(p.n, PhotoCell);
        const TBuildFromCells build = Builder(p.n, p.glyph, p.title, p.square);
        const int64_t fixed = PageByteCount(build(cells)) - kRunTagBytes * RunCount(cells);
        EXPECT_EQ(FixedBytes(p.n, p.glyph, p.title, p.square), fixed) << p.n;
        const TRunMerge merge(cells);
        for (double t : {0.0, 0.5, 2.0, 5.0, 20.0, 1000.0}) {
            const std::vector<TColor> colours = merge.Colours(t);
            EXPECT_EQ(merge.RunCount(t), RunCount(colours)) << p.n << " " << t;
            EXPECT_EQ(PageByteCount(build(colours)), fixed + kRunTagBytes * merge.RunCount(t))
                << p.n << " " << t;
        }
        EXPECT_EQ(merge.RunCount(1000), 1) << p.n;
    }
}

TEST(SizeLimit, APageAtUnderAndBeyondTheLimit)
{
    const int32_t n = 40;
    const std::vector<TColor> cells = Cells(n, PhotoCell);
    const TBuildFromCells build = Builder(n, "\x81\x9C", "", false);
    const TTextArtPage exactPage = build(cells);
    const int64_t exact = PageByteCount(exactPage);
    const int64_t fixed = FixedBytes(n, "\x81\x9C", "", false);
    // One run: every cell the linear-light average of all.
    double sum[3] = {};
    for (TColor c : cells) {
        sum[0] += SrgbToLinear(c.Red());
        sum[1] += SrgbToLinear(c.Green());
        sum[2] += SrgbToLinear(c.Blue());
    }
    const TColor average = TColor::FromRgb(LinearToSrgb(sum[0] / double(cells.size())),
                                           LinearToSrgb(sum[1] / double(cells.size())),
                                           LinearToSrgb(sum[2] / double(cells.size())));
    const TTextArtPage onePage = build(std::vector<TColor>(cells.size(), average));
    const int64_t smallest = PageByteCount(onePage);

    const struct {
        const char* what;
        int64_t limit;
    } cases[] = {
        {"far above the page", exact * 2},
        {"the page's size", exact},
        {"a byte under it", exact - 1},
        {"half", exact / 2},
        {"a third", exact / 3},
        {"the page of one run", smallest},
    };
    for (const auto& c : cases) {
        TLimitReport report;
        const TTextArtPage page = LimitPageSize(cells, fixed, c.limit, build, &report);
        const int64_t size = PageByteCount(page);
        EXPECT_LE(size, c.limit) << c.what;
        EXPECT_EQ(Bytes(page), Bytes(build(report.cells))) << c.what << ": the report holds the page's cells";
        EXPECT_EQ(report.difference.mean == 0, c.limit >= exact) << c.what;
        if (c.limit >= exact) {
            EXPECT_EQ(Bytes(page), Bytes(exactPage)) << c.what;
        } else {
            // The merge at the tolerance found; half of it would not fit.
            const TRunMerge merge(cells);
            EXPECT_EQ(report.cells, merge.Colours(report.tolerance)) << c.what;
            EXPECT_GT(PageByteCount(build(merge.Colours(report.tolerance / 2))), c.limit) << c.what;
            EXPECT_GT(size, c.limit * 9 / 10) << c.what;
            EXPECT_GT(report.difference.largest, 0) << c.what;
        }
    }
    TLimitReport one;
    EXPECT_EQ(Bytes(LimitPageSize(cells, fixed, smallest, build, &one)), Bytes(onePage));

    for (int64_t limit : {smallest - 1, int64_t(1)}) {
        try {
            LimitPageSize(cells, fixed, limit, build);
            ADD_FAILURE() << limit << " was met";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), SizeLimitMessage(limit, smallest));
        }
    }
}

// A phrase's characters differ in size from cell to cell (two bytes, or a
// character reference for one the code page lacks): the export's count
// still gives the builder's size, and the page under a limit holds the
// phrase as the page without one does.
TEST(SizeLimit, APhrasesCharactersOfEverySizeAreCounted)
{
    for (const char* phrase : {"A雨", "雨😀ｶﾞ!", "😀", "<&>雨"}) {
        TExportInputs inputs = Inputs(33, 0);
        inputs.phrase = phrase;
        inputs.title = "<&>";
        const TTextArtPage exact = BuildExportPage(inputs, PhotoCell);
        const int64_t exactSize = PageByteCount(exact);
        for (int64_t limit : {exactSize, exactSize - 1, exactSize / 2}) {
            inputs.maxBytes = limit;
            TLimitReport report;
            TTextArtPage page;
            ASSERT_NO_THROW(page = BuildExportPage(inputs, PhotoCell, {}, &report)) << phrase << " " << limit;
            EXPECT_LE(PageByteCount(page), limit) << phrase;
            // The same characters in the same cells: the page of the
            // report's colours without a limit is this page.
            inputs.maxBytes = 0;
            size_t next = 0;
            const TTextArtPage same =
                BuildExportPage(inputs, [&report, &next](int32_t, int32_t) { return report.cells[next++]; });
            EXPECT_EQ(Bytes(page), Bytes(same)) << phrase << " " << limit;
        }
    }
}

// With no limit, or one the page meets, the export's page is today's, byte
// for byte; under a limit it never reads a cell twice.
TEST(SizeLimit, ALimitThePageMeetsChangesNothing)
{
    for (int32_t n : {1, 32, 99}) {
        for (bool square : {false, true}) {
            TExportInputs inputs = Inputs(n, 0);
            inputs.square = square;
            const std::string today = Bytes(BuildExportPage(inputs, PhotoCell));
            for (int64_t limit : {int64_t(today.size()), int64_t(10) << 20}) {
                inputs.maxBytes = limit;
                int reads = 0;
                std::vector<int32_t> rows;
                const TTextArtPage page = BuildExportPage(
                    inputs,
                    [&reads](int32_t x, int32_t y) {
                        ++reads;
                        return PhotoCell(x, y);
                    },
                    [&rows](int32_t row) { rows.push_back(row); });
                EXPECT_EQ(Bytes(page), today) << n << " " << limit;
                EXPECT_EQ(reads, n * n);
                EXPECT_EQ(rows.size(), size_t(n));
            }
        }
    }
}

TEST(SizeLimit, TheReportsTexts)
{
    EXPECT_EQ(SizeLimitMessage(40000, 61214), "上限 40,000 バイトに収まりません (最小 61,214 バイト)");
    EXPECT_EQ(LimitedByteCountText(98304, {1.23, 4.75}), "98,304 バイト (平均色差 1.2, 最大 4.8)");
    EXPECT_EQ(LimitedByteCountText(512, {}), "512 バイト (平均色差 0.0, 最大 0.0)");
}

TEST(SizeLimit, ColourDifferenceIsTheMeanAndLargestOverAllCells)
{
    const std::vector<TColor> original = {clRed, clWhite, clBlack, clBlack};
    std::vector<TColor> page = original;
    EXPECT_EQ(ColourDifference(page, original).mean, 0);
    page[1] = TColor::FromRgb(250, 250, 250);
    page[3] = TColor::FromRgb(20, 20, 20);
    const double e1 = DeltaE2000(ColorToLab(page[1]), ColorToLab(clWhite));
    const double e3 = DeltaE2000(ColorToLab(page[3]), ColorToLab(clBlack));
    const TColourDifference d = ColourDifference(page, original);
    EXPECT_DOUBLE_EQ(d.mean, (e1 + e3) / 4);
    EXPECT_DOUBLE_EQ(d.largest, std::max(e1, e3));
}

}  // namespace
