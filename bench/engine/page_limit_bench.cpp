// 上限 on photographs: eight drawn photographs (portraits, landscapes, dark
// and bright scenes) and the tests' photograph-like picture, at 全体 and 99
// cells. For a limit of half and of a third of the exact page's size: the
// page's size and the CIEDE2000 difference between its cells and the
// picture's blocks, mean and largest. And the cost: a page with the limit of
// half against the exact page, both built from cells already averaged,
// measured in the same run, interleaved.
//
//   page_limit_bench [repetitions]
#include <QImage>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DrawnPhotographs.h"
#include "JpegFixtures.h"
#include "Measure.h"
#include "engine/CellAverage.h"
#include "export/HtmlExport.h"
#include "export/PageText.h"

namespace {

constexpr int kN = 99;

TExportInputs Inputs(const TCellFrame& frame, int64_t maxBytes)
{
    TExportInputs inputs;
    inputs.x0 = frame.X0;
    inputs.y0 = frame.Y0;
    inputs.n = frame.N;
    inputs.maxBytes = maxBytes;
    return inputs;
}

struct TCells {
    TCellFrame frame;
    std::vector<TColor> blocks;  // row by row
};

TCells Average(const QImage& image)
{
    TCells cells;
    cells.frame = WholePictureFrame(image.width(), image.height(), kN);
    const TStridedRows strided{image.constScanLine(0), image.bytesPerLine()};
    TCellGrid grid(strided.Rows(image.width(), image.height(), 4), cells.frame);
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j)
            cells.blocks.push_back(grid.Cell(cells.frame.X0 + j, cells.frame.Y0 + i));
    return cells;
}

// The reader of cells already averaged, in the builder's order.
TReadPixel FromCells(const TCells& cells)
{
    return [&cells](int32_t x, int32_t y) {
        return cells.blocks[size_t(y - cells.frame.Y0) * kN + size_t(x - cells.frame.X0)];
    };
}

// Processor time of this thread: the machine is shared, and the clock's
// time counts the others' work.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A build's processor time, over enough builds to see it.
double TimeMs(const std::function<void()>& build)
{
    constexpr int kBuilds = 8;
    const double start = ThreadCpuMs();
    for (int b = 0; b < kBuilds; ++b)
        build();
    return (ThreadCpuMs() - start) / kBuilds;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 41;
    std::vector<drawn::TPhotograph> photographs = drawn::Photographs();
    {
        // The tests' photograph-like picture (JpegFixtures::DetailSample).
        QImage image(1200, 900, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y,
                               qRgb(JpegFixtures::DetailSample(x, y, 0), JpegFixtures::DetailSample(x, y, 1),
                                    JpegFixtures::DetailSample(x, y, 2)));
        photographs.push_back({"tests' detail picture", image});
    }

    std::printf("%-22s %9s | %-40s | %-40s | %s\n", "photograph (全体, 99)", "exact",
                "limit 1/2: size, mean, largest", "limit 1/3: size, mean, largest", "time 1/2 / exact");
    std::vector<double> ratios;
    bool allMet = true;
    for (const drawn::TPhotograph& photo : photographs) {
        const TCells cells = Average(photo.image);
        const int64_t exact = PageByteCount(BuildExportPage(Inputs(cells.frame, 0), FromCells(cells)));
        std::printf("%-22s %9lld |", photo.name.toUtf8().constData(), static_cast<long long>(exact));
        for (const int64_t divisor : {2, 3}) {
            const int64_t limit = exact / divisor;
            TLimitReport report;
            const int64_t size =
                PageByteCount(BuildExportPage(Inputs(cells.frame, limit), FromCells(cells), {}, &report));
            const bool met = size <= limit &&
                             (divisor == 2 ? report.difference.mean <= 1.5 && report.difference.largest <= 6
                                           : report.difference.mean <= 3);
            allMet = allMet && met;
            std::printf(" %7lld (%4.1f %%), %5.2f, %5.2f %-8s |", static_cast<long long>(size),
                        100.0 * double(size) / double(exact), report.difference.mean,
                        report.difference.largest, met ? "" : "MISSED");
        }
        std::vector<double> exactMs, limitedMs;
        for (int r = 0; r < repetitions; ++r) {
            exactMs.push_back(TimeMs([&] { BuildExportPage(Inputs(cells.frame, 0), FromCells(cells)); }));
            limitedMs.push_back(
                TimeMs([&] { BuildExportPage(Inputs(cells.frame, exact / 2), FromCells(cells)); }));
        }
        const double ratio = measure::Median(limitedMs) / measure::Median(exactMs);
        ratios.push_back(ratio);
        std::printf(" %.3f / %.3f ms = %.2f\n", measure::Median(limitedMs), measure::Median(exactMs), ratio);
    }
    std::printf("targets (1/2: mean <= 1.5, largest <= 6; 1/3: mean <= 3): %s\n", allMet ? "met" : "MISSED");
    std::printf(
        "time with the limit of half / the exact page's build: median %.2f, largest %.2f (target at most "
        "3)\n",
        measure::Median(ratios), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
