#include "engine/TextArtPage.h"

#include <algorithm>
#include <string_view>

#include "engine/Checked.h"
#include "engine/Exceptions.h"

namespace {

constexpr std::string_view kRunClose = "</font>";
constexpr std::string_view kRowEnd = "<BR>\r\n";
constexpr std::string_view kRunTag = "</font><font color=\"#RRGGBB\">";
constexpr size_t kRunTagColor = 21;  // offset of RRGGBB in the run tag
static_assert(kRunTag.size() == 29);

// Writes the six digits RRGGBB of the resolved colour.
void WriteColorText(char* out, TColor color)
{
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    const TColor c = ResolveColor(color);
    const uint8_t bytes[3] = {c.Red(), c.Green(), c.Blue()};
    for (uint8_t b : bytes) {
        *out++ = kHexDigits[b >> 4];
        *out++ = kHexDigits[b & 0x0F];
    }
}

void AppendColorText(std::string& out, TColor color)
{
    char text[6];
    WriteColorText(text, color);
    out.append(text, sizeof text);
}

// One append per tag: this runs for up to every cell of the page, inline in
// each of the builder's loops (one for the glyph, one for a phrase).
[[gnu::always_inline]] inline void AppendRunTag(std::string& out, TColor resolved)
{
    char tag[kRunTag.size()];
    kRunTag.copy(tag, kRunTag.size());
    WriteColorText(tag + kRunTagColor, resolved);
    out.append(tag, sizeof tag);
}

// True when text at `at` is a decimal character reference "&#digits;".
bool IsDecimalReference(std::string_view text, size_t at)
{
    size_t i = at + 2;
    if (text.substr(at, 2) != "&#")
        return false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i > at + 2 && i < text.size() && text[i] == ';';
}

std::string Header(const std::string& rawTitle, TColor background, bool squareCells,
                   bool cellBackgrounds = false)
{
    const std::string title = PageText(rawTitle);
    std::string h;
    h.reserve(151 + kSquareCellsStyle.size() + title.size());
    h += "<HTML>\r\n";
    // Browsers look for the character set only in the first 1024 bytes, so
    // it comes before the title, whose length has no limit. Without it a
    // page of one repeated glyph gives their guessing nothing to go on.
    h += "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n";
    if (squareCells)
        h += kSquareCellsStyle;
    if (cellBackgrounds)
        h += kCellBackgroundStyle;
    h += "<TITLE>";
    h += title;
    h += "</TITLE>\r\n";
    h += "<BODY BGCOLOR=\"#";
    AppendColorText(h, background);
    h += "\">\r\n";
    h += "<CENTER>\r\n";
    h += "<FONT SIZE=\"1\">\r\n";
    return h;
}

}  // namespace

std::string PageText(std::string_view cp932)
{
    std::string out;
    out.reserve(cp932.size());
    for (size_t i = 0; i < cp932.size(); ++i) {
        const char c = cp932[i];
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&' && !IsDecimalReference(cp932, i))
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

std::string ColorText(TColor color)
{
    std::string s(6, '0');
    WriteColorText(s.data(), color);
    return s;
}

namespace {

// The rows of the page; next() gives the character of each cell in turn.
template <typename TNextCharacter>
TTextArtPage BuildRows(const TReadPixel& readPixel, int32_t x0, int32_t y0, int32_t n, size_t characterBytes,
                       TNextCharacter next, const std::string& title, TColor background,
                       const TRowDone& onRowDone, bool squareCells, std::vector<std::string> characters)
{
    // The page holds N row lines and the closing line in a store of
    // MaxPageLines lines, so N beyond 99 has no room.
    if (n < 1 || n > TTextArtPage::MaxPageLines - 1)
        throw Exception("セル数 " + std::to_string(n) + " は範囲外です (1 から " +
                        std::to_string(TTextArtPage::MaxPageLines - 1) + " まで)");

    TTextArtPage page;
    page.Lines.resize(size_t(n) + 1);
    page.Cells.reserve(size_t(n) * size_t(n));
    page.Characters = std::move(characters);
    // The lines before this one, and line 0's run close that goes below.
    size_t linesBefore = 0;
    const auto digitsAt = [&](size_t inLine, int32_t row) {
        return uint32_t(linesBefore + inLine + kRunTagColor - (row == 0 ? kRunClose.size() : 0));
    };

    // Enough for a run tag before every character, so no line grows twice.
    const size_t lineCapacity = size_t(n) * (kRunTag.size() + characterBytes) + kRowEnd.size();

    // "No run yet" must differ from every resolved colour; a resolved colour
    // never has bit 31 set, so the invalid value serves.
    TColor run = TColor::Invalid();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y = CheckedAdd(y0, i);
        std::string& line = page.Lines[size_t(i)];
        line.reserve(lineCapacity);
        for (int32_t j = 0; j < n; ++j) {
            const TColor c = ResolveColor(readPixel(CheckedAdd(x0, j), y));
            if (c != run) {
                page.RunDigits.push_back(digitsAt(line.size(), i));
                AppendRunTag(line, c);
                run = c;
            }
            page.Cells.push_back(c);
            line += next();
        }
        line += kRowEnd;
        linesBefore += line.size() - (i == 0 ? kRunClose.size() : 0);
        if (onRowDone)
            onRowDone(i);
    }
    page.Lines[size_t(n)] = kRunClose;
    // Line 0 starts with a run tag whose "</font>" has no run before it to
    // close.
    page.Lines[0].erase(0, kRunClose.size());

    page.Header = Header(title, background, squareCells);
    page.Footer = "</FONT></CENTER></BODY></HTML>\r\n";
    return page;
}

}  // namespace

TCellCharacters::TCellCharacters(std::vector<std::string> characters) : characters_(std::move(characters))
{
    if (characters_.empty())
        throw Exception("マスの文字がありません");
    for (std::string& character : characters_)
        if (character.find_first_of("<>&") != std::string::npos)
            character = PageText(character);
}

TTextArtPage BuildTextArtPage(const TReadPixel& readPixel, int32_t x0, int32_t y0, int32_t n,
                              const std::string& glyph, const std::string& title, TColor background,
                              const TRowDone& onRowDone, bool squareCells)
{
    return BuildTextArtPage(readPixel, x0, y0, n, TCellCharacters(glyph), title, background, onRowDone,
                            squareCells);
}

TTextArtPage BuildTextArtPage(const TReadPixel& readPixel, int32_t x0, int32_t y0, int32_t n,
                              const TCellCharacters& characters, const std::string& title, TColor background,
                              const TRowDone& onRowDone, bool squareCells)
{
    if (characters.Count() == 1) {
        const std::string& glyph = characters[0];
        return BuildRows(readPixel, x0, y0, n, glyph.size(),
                         [&glyph]() -> const std::string& { return glyph; }, title, background, onRowDone,
                         squareCells, {glyph});
    }
    size_t longest = 0;
    for (size_t k = 0; k < characters.Count(); ++k)
        longest = std::max(longest, characters[k].size());
    // The cells go through the characters in reading order, on from one row
    // to the next.
    size_t k = 0;
    const auto next = [&characters, &k]() -> const std::string& {
        const std::string& character = characters[k];
        if (++k == characters.Count())
            k = 0;
        return character;
    };
    std::vector<std::string> all;
    for (size_t c = 0; c < characters.Count(); ++c)
        all.push_back(characters[c]);
    return BuildRows(readPixel, x0, y0, n, longest, next, title, background, onRowDone, squareCells,
                     std::move(all));
}

TTextArtPage BuildCellBackgroundPage(const std::vector<TColor>& inks, const std::vector<TColor>& backgrounds,
                                     const TCellCharacters& characters, int32_t n, const std::string& title,
                                     TColor background, bool squareCells)
{
    if (n < 1 || n > TTextArtPage::MaxPageLines - 1)
        throw Exception("セル数 " + std::to_string(n) + " は範囲外です (1 から " +
                        std::to_string(TTextArtPage::MaxPageLines - 1) + " まで)");
    const size_t cells = size_t(n) * size_t(n);
    if (inks.size() != cells || backgrounds.size() != cells)
        throw Exception("マスの数が合いません");
    constexpr size_t kInkAt = 14;         // offset of the ink's RRGGBB in the opening
    constexpr size_t kBackgroundAt = 41;  // and of the background's
    static_assert(kPairRunOpen.substr(kInkAt, 6) == "RRGGBB" &&
                  kPairRunOpen.substr(kBackgroundAt, 6) == "RRGGBB");
    TTextArtPage page;
    page.Lines.resize(size_t(n) + 1);
    for (int32_t i = 0; i < n; ++i) {
        std::string& line = page.Lines[size_t(i)];
        TColor ink = TColor::Invalid();
        TColor around = TColor::Invalid();
        for (int32_t j = 0; j < n; ++j) {
            const size_t k = size_t(i) * size_t(n) + size_t(j);
            const TColor c = ResolveColor(inks[k]);
            const TColor b = ResolveColor(backgrounds[k]);
            if (c != ink || b != around) {
                if (j > 0)
                    line += kPairRunClose;
                char tag[kPairRunOpen.size()];
                kPairRunOpen.copy(tag, kPairRunOpen.size());
                WriteColorText(tag + kInkAt, c);
                WriteColorText(tag + kBackgroundAt, b);
                line.append(tag, sizeof tag);
                ink = c;
                around = b;
            }
            line += characters.Cell(i, j, n);
        }
        line += kPairRunClose;
        line += kRowEnd;
    }
    page.Header = Header(title, background, squareCells, true);
    page.Footer = "</FONT></CENTER></BODY></HTML>\r\n";
    return page;
}
