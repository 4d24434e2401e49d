// The largest page of averaged cells, N 99 with K 60 picture pixels a cell
// side (35 million pixels read), against a plain loop that sums the same
// pixels' channels through a 256-entry table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "engine/CellAverage.h"
#include "engine/TextArtPage.h"

namespace {

constexpr int32_t kN = 99;
constexpr int32_t kK = 60;
constexpr int32_t kSide = kN * kK;

// A photograph-sized picture of kSide x kSide pixels in the given row form.
struct TBigPicture {
    explicit TBigPicture(int32_t bytesPerPixel) : bpp(bytesPerPixel), bytes(size_t(kSide) * kSide * bpp)
    {
        uint32_t h = 12345;
        for (size_t i = 0; i < bytes.size(); ++i) {
            h = h * 1664525u + 1013904223u;  // noise, so no cell is a single colour
            bytes[i] = uint8_t((i / 977 + (h >> 27)) & 0xFF);
        }
        strided = {bytes.data(), ptrdiff_t(kSide) * bpp};
    }
    TPixelRows Rows() const { return strided.Rows(kSide, kSide, bpp); }

    int32_t bpp;
    std::vector<uint8_t> bytes;
    TStridedRows strided;
};

const TBigPicture& Picture(int32_t bytesPerPixel)
{
    if (bytesPerPixel == 4) {
        static const TBigPicture picture(4);
        return picture;
    }
    static const TBigPicture picture(3);
    return picture;
}

void BM_PageOfAveragedCells(benchmark::State& state)
{
    const TBigPicture& picture = Picture(int32_t(state.range(0)));
    for (auto _ : state) {
        TCellGrid grid(picture.Rows(), {0, 0, kN, kK});
        benchmark::DoNotOptimize(BuildTextArtPage(grid.ReadPixel(), 0, 0, kN, "\x81\x9C", "", clWhite));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// The floor for any average: every channel of every pixel through a table.
void BM_PlainTableSum(benchmark::State& state)
{
    const TBigPicture& picture = Picture(int32_t(state.range(0)));
    uint32_t table[256];
    for (int c = 0; c < 256; ++c)
        table[c] = uint32_t(std::lround(std::pow(c / 255.0, 2.2) * (1 << 24)));
    const size_t rowBytes = size_t(kSide) * size_t(picture.bpp);
    for (auto _ : state) {
        uint64_t b = 0, g = 0, r = 0;
        for (int32_t y = 0; y < kSide; ++y) {
            const uint8_t* p = picture.bytes.data() + size_t(y) * rowBytes;
            const uint8_t* const end = p + rowBytes;
            for (; p != end; p += picture.bpp) {
                b += table[p[0]];
                g += table[p[1]];
                r += table[p[2]];
            }
        }
        benchmark::DoNotOptimize(b + g + r);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

}  // namespace

#define CELL_BENCHMARK(f)               \
    BENCHMARK(f)                        \
        ->Arg(3)                        \
        ->Arg(4)                        \
        ->UseRealTime()                 \
        ->Unit(benchmark::kMillisecond) \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly()
CELL_BENCHMARK(BM_PageOfAveragedCells);
CELL_BENCHMARK(BM_PlainTableSum);

static const BenchRatio kCellRatios[] = {
    {"N 99 K 60 page / table sum, 24-bit rows", "BM_PageOfAveragedCells/3", "BM_PlainTableSum/3"},
    {"N 99 K 60 page / table sum, 32-bit rows", "BM_PageOfAveragedCells/4", "BM_PlainTableSum/4"},
};
