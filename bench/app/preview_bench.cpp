// The preview during a drag: building the preview of the largest page, 99 x
// 99 cells each of its own colour, and painting it into an image of a
// preview window's size, against filling the same cells as plain rectangles.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <optional>
#include <thread>

#include "BenchRatio.h"
#include "PagePicture.h"
#include "app/PreviewWindow.h"
#include "engine/CellAverage.h"
#include "export/PagePreview.h"
#include "platform/Graphics.h"

namespace {

using bench_page::kN;
using bench_page::Picture;
// A preview window of about 600 x 760 pixels shows a plain page of 99 cells.
const QSize kImageSize(600, 760);

// Glyphs are drawn with the fonts of a desktop session.
void NeedGui()
{
    static std::unique_ptr<QGuiApplication> app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "preview_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

// A phrase of the most characters, every one its own (no two cells of a
// row share a character's drawing), some of them half-width as typed.
std::string LongestPhrase()
{
    QString phrase;
    for (char16_t c = u'亜'; phrase.size() < 200; ++c)
        phrase += QChar(c);
    for (char16_t c = u'ｦ'; phrase.size() < 256; ++c)
        phrase += QChar(c);
    return phrase.toStdString();
}

TExportInputs Inputs()
{
    TExportInputs inputs;
    inputs.x0 = 0;
    inputs.y0 = 0;
    inputs.n = kN;
    inputs.glyph = "\x81\x9C";  // "●" in code page 932
    inputs.title = "ベンチマーク";
    return inputs;
}

// As the window builds it: the cells read through a grid over the bitmap's
// rows.
TPagePreview Build()
{
    const QImage& image = Picture().Image();
    const TStridedRows strided{image.constScanLine(0), image.bytesPerLine()};
    TCellGrid grid(strided.Rows(image.width(), image.height(), 4), {0, 0, kN, 1});
    return BuildPagePreview(Inputs(), grid.ReadPixel());
}

void BM_PreviewBuild(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Build());
}

void BM_PreviewPaint(benchmark::State& state)
{
    NeedGui();
    const TPagePreview preview = Build();
    QImage image(kImageSize, QImage::Format_RGB32);
    for (auto _ : state) {
        PaintPagePreview(image, preview);
        benchmark::DoNotOptimize(image.constBits());
    }
}

TPagePreview BuildWithPhrase()
{
    static const std::string phrase = LongestPhrase();
    const QImage& image = Picture().Image();
    const TStridedRows strided{image.constScanLine(0), image.bytesPerLine()};
    TCellGrid grid(strided.Rows(image.width(), image.height(), 4), {0, 0, kN, 1});
    TExportInputs inputs = Inputs();
    inputs.phrase = phrase;
    return BuildPagePreview(inputs, grid.ReadPixel());
}

// What a drag costs: a new preview and its painting.
void BM_PreviewBuildAndPaint(benchmark::State& state)
{
    NeedGui();
    QImage image(kImageSize, QImage::Format_RGB32);
    for (auto _ : state) {
        PaintPagePreview(image, Build());
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same under 上限 at half the page's size: the preview then merges the
// runs, builds the merged page and works out the colours' difference.
void BM_PreviewBuildAndPaintLimited(benchmark::State& state)
{
    NeedGui();
    QImage image(kImageSize, QImage::Format_RGB32);
    const QImage& picture = Picture().Image();
    const TStridedRows strided{picture.constScanLine(0), picture.bytesPerLine()};
    TExportInputs inputs = Inputs();
    inputs.maxBytes = Build().ByteCount / 2;
    for (auto _ : state) {
        TCellGrid grid(strided.Rows(picture.width(), picture.height(), 4), {0, 0, kN, 1});
        PaintPagePreview(image, BuildPagePreview(inputs, grid.ReadPixel()));
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same with the longest phrase, its characters drawn once beforehand
// as a drag finds them.
void BM_PreviewBuildAndPaintWithPhrase(benchmark::State& state)
{
    NeedGui();
    QImage image(kImageSize, QImage::Format_RGB32);
    PaintPagePreview(image, BuildWithPhrase());
    for (auto _ : state) {
        PaintPagePreview(image, BuildWithPhrase());
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The reference: the same cells filled as rectangles with QPainter.
void BM_FillCellsAsRectangles(benchmark::State& state)
{
    NeedGui();
    const TPagePreview preview = Build();
    QImage image(kImageSize, QImage::Format_RGB32);
    const double w = double(kImageSize.width()) / kN;
    const double h = w * kPlainCellHeight / kPlainCellWidth;
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) {
                const TColor c = preview.Cell(j, i);
                painter.fillRect(QRectF(j * w, i * h, w, h), QColor(c.Red(), c.Green(), c.Blue()));
            }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// 見た目の色 during a drag: a photograph-like picture of 600 x 600 pixels,
// 3 x 3 pixels a cell, the frame moved by a pixel each time, so that every
// cell's average is new; on white, where the dark cells are out of reach.
const QImage& Photograph()
{
    static const QImage image = [] {
        QImage im(600, 600, QImage::Format_RGB32);
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) {
                const int r = (x * 255 / 600 + ((x / 37 + y / 53) % 2) * 40) & 0xFF;
                const int g = (y * 255 / 600 + ((x * y) % 17)) & 0xFF;
                const int b = ((x + y) * 255 / 1200 + ((x / 11) % 3) * 20) & 0xFF;
                im.setPixel(x, y, qRgb(r, g, b));
            }
        return im;
    }();
    return image;
}

TPagePreview BuildDragged(int step, bool lookAlike, std::optional<TColor> background = std::nullopt)
{
    const QImage& image = Photograph();
    const TStridedRows strided{image.constScanLine(0), image.bytesPerLine()};
    TExportInputs inputs = Inputs();
    if (background)
        inputs.background = *background;
    inputs.x0 = step % 200;
    inputs.y0 = (step / 200) % 200;
    inputs.lookAlike = lookAlike;
    TCellGrid grid(strided.Rows(image.width(), image.height(), 4), {inputs.x0, inputs.y0, kN, 3});
    return BuildPagePreview(inputs, grid.ReadPixel());
}

void BM_PreviewDragPlain(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDragged(step++, false));
}

void BM_PreviewDragLookAlike(benchmark::State& state)
{
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDragged(step++, true));
}

// The first look-alike preview of a background: every ink of the grid it
// needs is searched. The process keeps a background's grid for every thread,
// so each round has a background of its own (white, less a step of blue).
void BM_PreviewLookAlikeFirst(benchmark::State& state)
{
    uint32_t round = 0;
    for (auto _ : state) {
        const TColor background = TColor::FromRgb(255, 255, uint8_t(255 - round++ % 200));
        std::thread first([background] { benchmark::DoNotOptimize(BuildDragged(0, true, background)); });
        first.join();
    }
}

}  // namespace

#define PREVIEW_BENCHMARK(f) \
    BENCHMARK(f)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly()
PREVIEW_BENCHMARK(BM_PreviewBuild);
PREVIEW_BENCHMARK(BM_PreviewPaint);
PREVIEW_BENCHMARK(BM_PreviewBuildAndPaint);
PREVIEW_BENCHMARK(BM_PreviewBuildAndPaintLimited);
PREVIEW_BENCHMARK(BM_PreviewBuildAndPaintWithPhrase);
PREVIEW_BENCHMARK(BM_FillCellsAsRectangles);
PREVIEW_BENCHMARK(BM_PreviewDragPlain);
PREVIEW_BENCHMARK(BM_PreviewDragLookAlike);
PREVIEW_BENCHMARK(BM_PreviewLookAlikeFirst);

static const BenchRatio kRatios[] = {
    {"preview built and painted / cells filled as rectangles", "BM_PreviewBuildAndPaint",
     "BM_FillCellsAsRectangles"},
    {"preview under a limit of half / without a limit", "BM_PreviewBuildAndPaintLimited",
     "BM_PreviewBuildAndPaint"},
    {"with a phrase of 256 characters / with the glyph", "BM_PreviewBuildAndPaintWithPhrase",
     "BM_PreviewBuildAndPaint"},
    {"look-alike preview during a drag / plain preview", "BM_PreviewDragLookAlike", "BM_PreviewDragPlain"},
};
