#include "export/TextArtPage.h"

#include <string_view>

#include "platform/Checked.h"
#include "platform/Exceptions.h"

namespace {

constexpr std::string_view kRunClose = "</font>";
constexpr std::string_view kRunOpen = "<font color=\"#";
constexpr std::string_view kRunOpenEnd = "\">";
constexpr std::string_view kRowEnd = "<BR>\r\n";
constexpr size_t kRunTagLength = 29;  // "</font><font color="#RRGGBB">"

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, uint8_t byte)
{
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

void AppendColorText(std::string& out, TColor color)
{
    const TColor c = ResolveColor(color);
    AppendHex(out, c.Red());
    AppendHex(out, c.Green());
    AppendHex(out, c.Blue());
}

void AppendRunTag(std::string& out, TColor resolved)
{
    out += kRunClose;
    out += kRunOpen;
    AppendColorText(out, resolved);
    out += kRunOpenEnd;
}

std::string Header(const std::string& title, TColor background)
{
    std::string h;
    h.reserve(78 + title.size());
    h += "<HTML>\r\n";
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

std::string ColorText(TColor color)
{
    std::string s;
    s.reserve(6);
    AppendColorText(s, color);
    return s;
}

TTextArtPage BuildTextArtPage(const TReadPixel& readPixel, int32_t x0, int32_t y0, int32_t n,
                              const std::string& glyph, const std::string& title,
                              TColor background, const TRowDone& onRowDone)
{
    // The page holds N row lines and the closing line in a store of
    // MaxPageLines lines, so N beyond 99 has no room.
    if (n < 1 || n > TTextArtPage::MaxPageLines - 1)
        throw Exception("セル数 " + std::to_string(n) + " は範囲外です (1 から " +
                        std::to_string(TTextArtPage::MaxPageLines - 1) + " まで)");

    TTextArtPage page;
    page.Lines.resize(size_t(n) + 1);

    // Enough for a run tag before every glyph, so no line grows twice.
    const size_t lineCapacity = size_t(n) * (kRunTagLength + glyph.size()) + kRowEnd.size();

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
                AppendRunTag(line, c);
                run = c;
            }
            line += glyph;
        }
        line += kRowEnd;
        if (onRowDone)
            onRowDone(i);
    }
    page.Lines[size_t(n)] = kRunClose;
    // Line 0 starts with a run tag whose "</font>" has no run before it to
    // close.
    page.Lines[0].erase(0, kRunClose.size());

    page.Header = Header(title, background);
    page.Footer = "</FONT></CENTER></BODY></HTML>\r\n";
    return page;
}
