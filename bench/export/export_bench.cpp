// The largest page, 99 x 99 cells each of its own colour (so every cell
// opens a run), built and written, against one plain write of its bytes;
// and built with the longest phrase against the glyph.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "BenchRatio.h"
#include "PagePicture.h"
#include "export/HtmlExport.h"
#include "export/Phrase.h"
#include "platform/Graphics.h"

namespace {

using bench_page::kN;
using bench_page::Picture;
const std::string kGlyph = "\x81\x9C";  // "●" in code page 932

// A phrase of the most characters, of every kind the page writes: kana,
// kanji, half-width to become full-width, a voiced mark to join, and one
// character code page 932 lacks.
std::string LongestPhrase()
{
    const QString part = QStringLiteral("春はあけぼの。ﾔｳﾔｳ白くなりゆく山ぎは Spring ｶﾞ😀 ");
    QString phrase;
    while (PhraseLength(phrase + part) <= PageLimits::MaxPhraseCharacters)
        phrase += part;
    while (PhraseLength(phrase + QStringLiteral("夜")) <= PageLimits::MaxPhraseCharacters)
        phrase += QStringLiteral("夜");
    return phrase.toStdString();
}

// The page with the phrase in the glyph's place, its characters made from
// the phrase as typed, as every save and preview makes them.
TTextArtPage BuildWithPhrase()
{
    static const std::string phrase = LongestPhrase();
    const TBitmap& picture = Picture();
    TPageSettings settings;
    settings.x0 = 0;
    settings.y0 = 0;
    settings.n = kN;
    settings.title = "ベンチマーク";
    settings.phrase = phrase;
    return BuildExportPage(settings, [&picture](int32_t x, int32_t y) { return picture.Pixel(x, y); });
}

TTextArtPage Build()
{
    const TBitmap& picture = Picture();
    return BuildTextArtPage([&picture](int32_t x, int32_t y) { return picture.Pixel(x, y); }, 0, 0, kN,
                            kGlyph, "ベンチマーク", clWhite);
}

std::string Bytes(const TTextArtPage& page)
{
    std::string s = page.Header;
    for (const std::string& line : page.Lines)
        s += line;
    return s + page.Footer;
}

std::string FilePath(const char* name)
{
    static QTemporaryDir dir;
    return dir.filePath(name).toStdString();
}

void BM_BuildLargestPage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Build());
}

void BM_BuildLargestPageWithPhrase(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildWithPhrase());
}

void BM_ExportLargestPage(benchmark::State& state)
{
    const std::string path = FilePath("export.htm");
    for (auto _ : state)
        WritePageFile(path, Build());
    state.SetBytesProcessed(state.iterations() * int64_t(Bytes(Build()).size()));
}

void BM_WritePageFile(benchmark::State& state)
{
    const std::string path = FilePath("write.htm");
    const TTextArtPage page = Build();
    for (auto _ : state)
        WritePageFile(path, page);
}

void BM_PlainWrite(benchmark::State& state)
{
    const std::string path = FilePath("plain.htm");
    const std::string bytes = Bytes(Build());
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}

// The plain write made durable, as the atomic replace makes it.
void BM_PlainWriteSynced(benchmark::State& state)
{
    const std::string path = FilePath("synced.htm");
    const std::string bytes = Bytes(Build());
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// File times swing with the disk's other work: the ratios use the median of
// several repetitions.
#define EXPORT_BENCHMARK(f) \
    BENCHMARK(f)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly()
EXPORT_BENCHMARK(BM_BuildLargestPage);
EXPORT_BENCHMARK(BM_BuildLargestPageWithPhrase);
EXPORT_BENCHMARK(BM_ExportLargestPage);
EXPORT_BENCHMARK(BM_WritePageFile);
EXPORT_BENCHMARK(BM_PlainWrite);
EXPORT_BENCHMARK(BM_PlainWriteSynced);

static const BenchRatio kRatios[] = {
    {"build + WritePageFile / plain write", "BM_ExportLargestPage", "BM_PlainWrite"},
    {"build alone / plain write", "BM_BuildLargestPage", "BM_PlainWrite"},
    {"build with a phrase of 256 characters / build with the glyph", "BM_BuildLargestPageWithPhrase",
     "BM_BuildLargestPage"},
    {"WritePageFile / plain write", "BM_WritePageFile", "BM_PlainWrite"},
    {"WritePageFile / plain write + fsync", "BM_WritePageFile", "BM_PlainWriteSynced"},
};
