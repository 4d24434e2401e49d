#include "engine/AnimatedPage.h"

#include <cstdio>
#include <string>

#include "engine/Checked.h"
#include "engine/PagePipeline.h"
#include "engine/PageUtf8.h"
#include "engine/PhraseText.h"

void TAnimationCells::Add(const std::vector<TColor>& frameCells, int32_t delayMs)
{
    const size_t side = size_t(n) * size_t(n);
    if (!delaysMs.empty() &&
        std::equal(frameCells.begin(), frameCells.end(), cells.end() - ptrdiff_t(side))) {
        delaysMs.back() = int32_t(std::min<int64_t>(int64_t(delaysMs.back()) + delayMs, INT32_MAX));
        return;
    }
    cells.insert(cells.end(), frameCells.begin(), frameCells.end());
    delaysMs.push_back(delayMs);
}

TAnimationCells ComposeAnimationCells(const uint8_t* data, size_t size, const TPageSettings& settings,
                                      const TFrameFor& frameFor, int32_t onlyFrame)
{
    TAnimationCells result;
    TPageSettings page = settings;
    std::vector<TColor> frameCells;
    const auto onFrame = [&](const TAnimationInfo& info, const TComposedFrame& composed) {
        if (composed.index == 0) {
            result.frame = frameFor(info.width, info.height);
            result.n = result.frame.N;
            result.plays = info.plays;
            result.pictureFrames = info.frames;
            result.width = info.width;
            result.height = info.height;
            page.x0 = result.frame.X0;
            page.y0 = result.frame.Y0;
            page.n = result.frame.N;
        }
        if (onlyFrame >= 0 && composed.index != onlyFrame)
            return;
        const TStridedRows strided{composed.bgra, ptrdiff_t(info.width) * 4};
        TPixelRows rows = strided.Rows(info.width, info.height, 4);
        rows.Alpha = true;
        rows.Background = settings.background;
        TCellGrid grid(rows, result.frame);
        const TReadPixel colours = PageCellColours(page, grid.ReadPixel());
        const size_t n = size_t(result.n);
        frameCells.resize(n * n);
        for (int32_t i = 0; i < result.n; ++i) {
            const int32_t y = CheckedAdd(page.y0, i);
            for (int32_t j = 0; j < result.n; ++j)
                frameCells[size_t(i) * n + size_t(j)] = ResolveColor(colours(CheckedAdd(page.x0, j), y));
        }
        result.Add(frameCells, composed.delayMs);
    };
    ComposeFrames(data, size, onFrame, onlyFrame >= 0 ? onlyFrame + 1 : INT32_MAX);
    if (onlyFrame >= 0 && result.Frames() == 0)
        throw Exception("no such frame");  // the caller checks the count first
    return result;
}

namespace {

// "12.5" for the share of a whole, in per cent to a ten-thousandth.
std::string Percent(int64_t part, int64_t whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", double(part) * 100.0 / double(whole));
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// The style of the box, the strip and its animation.
std::string AnimationStyle(const TPageSettings& settings, const std::vector<int32_t>& delays, int32_t plays)
{
    const int64_t frames = int64_t(delays.size());
    int64_t total = 0;
    for (int32_t d : delays)
        total += d;
    // Square cells are one em high; otherwise the still page's own line in
    // both browsers (11 px at its 10 px font), which the preview and the
    // page's picture draw too.
    const char* line = settings.square ? "1" : "1.1";
    const std::string lineEm = std::string(line) + "em";
    std::string s = "<STYLE>#k{height:calc(" + std::to_string(settings.n) + "*" + lineEm +
                    ");overflow:hidden;line-height:" + lineEm + "}";
    s += "#s{animation:a " + std::to_string(total) + "ms step-end " +
         (plays == 0 ? std::string("infinite") : std::to_string(plays)) + " forwards}";
    s += "@keyframes a{";
    int64_t start = 0;
    for (int64_t f = 0; f < frames; ++f) {
        s += (f == 0 ? std::string("0") : Percent(start, total)) + "%{transform:translateY(-" +
             Percent(f, frames) + "%)}";
        start += delays[size_t(f)];
    }
    s += "100%{transform:translateY(-" + Percent(frames - 1, frames) + "%)}}";
    s += "#p:checked~#k #s{animation-play-state:paused}";
    s += "@media (prefers-reduced-motion:reduce){#s{animation:none}}</STYLE>\r\n";
    return s;
}

// The page of the frames' cells: the still page's header with the style
// after its character set, the pause box, then the strip.
TTextArtPage StripPage(const TPageSettings& settings, const TCellCharacters& characters,
                       const std::vector<TColor>& cells, const std::vector<int32_t>& delays, int32_t plays)
{
    const int32_t n = settings.n;
    const size_t side = size_t(n) * size_t(n);
    // The still page of one cell gives the header and footer as it writes
    // them.
    const TTextArtPage still = BuildTextArtPage([](int32_t, int32_t) { return clBlack; }, 0, 0, 1, characters,
                                                settings.title, settings.background, {}, settings.square);
    TTextArtPage page;
    const std::string marker = "<TITLE>";
    std::string header = still.Header;
    header.insert(header.find(marker), AnimationStyle(settings, delays, plays));
    // "一時停止" in code page 932.
    header +=
        "<INPUT type=\"checkbox\" id=\"p\"><LABEL for=\"p\">\x88\xEA\x8E\x9E\x92\xE2\x8E\x7E</LABEL>\r\n";
    header += "<DIV id=\"k\"><DIV id=\"s\">\r\n";
    page.Header = std::move(header);
    page.Footer = "</DIV></DIV>\r\n" + still.Footer;

    const size_t frames = delays.size();
    page.Lines.resize(frames * size_t(n) + 1);
    // What a front end shows without reading the text: the first frame's
    // cells, every run's digits (counted from the first line, as the still
    // page counts them), the characters.
    page.Cells.assign(cells.begin(), cells.begin() + ptrdiff_t(side));
    for (size_t k = 0; k < characters.Count(); ++k)
        page.Characters.push_back(characters[k]);
    size_t linesBefore = 0;
    TColor run = TColor::Invalid();
    for (size_t f = 0; f < frames; ++f) {
        for (int32_t i = 0; i < n; ++i) {
            std::string& line = page.Lines[f * size_t(n) + size_t(i)];
            for (int32_t j = 0; j < n; ++j) {
                const TColor c = cells[f * side + size_t(i) * size_t(n) + size_t(j)];
                if (c != run) {
                    line += (run == TColor::Invalid() ? "" : "</font>");
                    line += "<font color=\"#";
                    page.RunDigits.push_back(uint32_t(linesBefore + line.size()));
                    line += ColorText(c) + "\">";
                    run = c;
                }
                line += characters.Cell(i, j, n);
            }
            line += "<BR>\r\n";
            linesBefore += line.size();
        }
    }
    page.Lines.back() = "</font>";
    return page;
}

}  // namespace

TTextArtPage BuildAnimatedPage(const TPageSettings& settings, const TAnimationCells& cells,
                               TLimitReport* limitReport)
{
    // The frames' strip holds one ink a cell in the glyph's or the phrase's
    // characters; chosen glyphs and cell backgrounds are not in it yet, and
    // a page that left them out would not be the one asked for.
    if (!settings.glyphSet.empty() || settings.cellBackground)
        throw Exception("アニメーションのページは字形を選ぶ・マスの背景色と一緒には作れません");
    TPageSettings page = settings;
    page.x0 = cells.frame.X0;
    page.y0 = cells.frame.Y0;
    page.n = cells.n;
    // The cells are colours already: the page of a still frame is built
    // from them as they are.
    TPageSettings plain = page;
    plain.lookAlike = false;
    if (cells.Frames() <= 1) {
        const std::vector<TColor>& one = cells.cells;
        return BuildPageOfCellColours(
            plain,
            [&one, &page, n = cells.n](int32_t x, int32_t y) {
                return one[size_t(y - page.y0) * size_t(n) + size_t(x - page.x0)];
            },
            {}, limitReport);
    }
    const TCellCharacters characters = PageCellCharacters(page);
    const auto build = [&](const std::vector<TColor>& all) {
        return StripPage(page, characters, all, cells.delaysMs, cells.plays);
    };
    if (settings.maxBytes <= 0)
        return build(cells.cells);
    // Every page of these frames is its runs' tags and the rest, which is
    // the same whatever the colours.
    const TTextArtPage full = build(cells.cells);
    const int64_t fixed = PageByteCount(full) - kRunTagBytes * RunCount(cells.cells);
    if (PageByteCount(full) <= settings.maxBytes) {
        if (limitReport)
            *limitReport = {cells.cells, {}, 0};
        return full;
    }
    return LimitPageSize(cells.cells, fixed, settings.maxBytes, build, limitReport);
}
