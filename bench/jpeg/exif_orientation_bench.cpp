// Turning a 24-megapixel picture upright, for each kind of turn, against a
// plain libjpeg decode of the same picture (the load that the turn follows)
// and a plain copy of its pixels; and reading the tag from a stream.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdio>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "BenchRatio.h"
#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "jpeg/ExifOrientation.h"
#include "engine/Streams.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const JpegFixtures::TBytes& Jpeg()
{
    static const JpegFixtures::TBytes jpeg = ExifFixtures::JpegWithApp1(
        ExifFixtures::ExifBlock({.orientation = 6}), {.width = kWidth, .height = kHeight, .quality = 85});
    return jpeg;
}

// The decoder's picture as the bitmap keeps it: 24-bit rows.
const QImage& Picture()
{
    static const QImage image = [] {
        QImage i(kWidth, kHeight, QImage::Format_BGR888);
        for (int y = 0; y < kHeight; ++y) {
            uchar* row = i.scanLine(y);
            for (int x = 0; x < kWidth * 3; ++x)
                row[x] = uchar(JpegFixtures::DetailSample(x / 3, y, x % 3));
        }
        return i;
    }();
    return image;
}

void BM_PlainDecode(benchmark::State& state)
{
    const JpegFixtures::TBytes& jpeg = Jpeg();
    std::vector<JSAMPLE> row(size_t(kWidth) * 3);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        JSAMPROW rows[1] = {row.data()};
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(row.data());
    }
}

void BM_CopyPixels(benchmark::State& state)
{
    const QImage& picture = Picture();
    for (auto _ : state)
        benchmark::DoNotOptimize(picture.copy());
}

// Fresh memory for a picture of that size, written once: what any turn into
// a new picture pays at least.
void BM_FreshPicture(benchmark::State& state)
{
    for (auto _ : state) {
        QImage image(kWidth, kHeight, QImage::Format_BGR888);
        image.fill(0);
        benchmark::DoNotOptimize(image.bits());
    }
}

// Mirrors of a picture that nobody else holds happen in place.
void BM_OrientImageInPlace(benchmark::State& state)
{
    QImage image = Picture().copy();
    const TOrientation orientation = OrientationOf(int(state.range(0)));
    for (auto _ : state) {
        image = OrientImage(std::move(image), orientation);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_OrientImage(benchmark::State& state)
{
    const QImage& picture = Picture();
    const TOrientation orientation = OrientationOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OrientImage(picture, orientation));
}

void BM_ReadExifOrientation(benchmark::State& state)
{
    const auto stream = JpegFixtures::ToStream(Jpeg());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadExifOrientation(*stream));
}

}  // namespace

#define TURN_BENCHMARK(f) \
    BENCHMARK(f)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly()
TURN_BENCHMARK(BM_PlainDecode);
TURN_BENCHMARK(BM_CopyPixels);
TURN_BENCHMARK(BM_FreshPicture);
TURN_BENCHMARK(BM_OrientImageInPlace)->Arg(2)->Arg(3)->Arg(4);
TURN_BENCHMARK(BM_OrientImage)->Arg(2)->Arg(3)->Arg(5)->Arg(6)->Arg(8);
BENCHMARK(BM_ReadExifOrientation)->Unit(benchmark::kMicrosecond);

static const BenchRatio kTurnRatios[] = {
    {"mirror (2) / plain decode", "BM_OrientImage/2", "BM_PlainDecode"},
    {"half turn (3) / plain decode", "BM_OrientImage/3", "BM_PlainDecode"},
    {"quarter turn (6) / plain decode", "BM_OrientImage/6", "BM_PlainDecode"},
    {"quarter turn (8) / plain decode", "BM_OrientImage/8", "BM_PlainDecode"},
    {"transpose (5) / plain decode", "BM_OrientImage/5", "BM_PlainDecode"},
    {"tag read / plain decode", "BM_ReadExifOrientation", "BM_PlainDecode"},
    {"half turn (3) in place / plain decode", "BM_OrientImageInPlace/3", "BM_PlainDecode"},
    {"quarter turn (6) / pixel copy", "BM_OrientImage/6", "BM_CopyPixels"},
    {"fresh picture / plain decode", "BM_FreshPicture", "BM_PlainDecode"},
};
