/*
 * Reads the page's settings text into a TWebPageSettings. ParsePageSettings splits it into lines,
 * looks each name up in the table of Setters, and hands the percent-decoded value to the setter
 * found, which checks or converts it and stores it. A refused name or value raises an Exception,
 * so no half-filled settings reach the caller.
 */
#include "web/engine/PageSettingsText.h"

#include <charconv>
#include <functional>
#include <map>

#include "engine/Cp932Text.h"
#include "engine/Exceptions.h"

namespace {

// Works byte by byte, so %E3%81%82 gives the three UTF-8 bytes of あ. A % without two characters
// after it, or one that does not parse as hexadecimal, stays as it stands.
std::string PercentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int v = 0;
            const auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
            if (r.ec == std::errc() && r.ptr == s.data() + i + 3) {
                out += char(v);
                // The loop's own step passes the third character of the escape.
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The number must fill the whole value: an empty one, "12a" or "+5" is refused, as is one too
// large for 32 bits. Both bounds are themselves allowed.
int32_t Integer(const std::string& name, const std::string& value, int32_t least, int32_t most)
{
    int32_t v = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size() || v < least || v > most)
        throw Exception("設定 " + name + " の値 " + value + " は正しくありません");
    return v;
}

bool Flag(const std::string& name, const std::string& value)
{
    return Integer(name, value, 0, 1) == 1;
}

using TSetter = std::function<void(TWebPageSettings&, const std::string& name, const std::string& value)>;

// Built at the first call and kept; ParsePageSettings looks names up here for every line.
const std::map<std::string, TSetter>& Setters()
{
    static const std::map<std::string, TSetter> setters = {
        {"x0", [](auto& s, auto& n, auto& v) { s.page.x0 = Integer(n, v, INT32_MIN / 2, INT32_MAX / 2); }},
        {"y0", [](auto& s, auto& n, auto& v) { s.page.y0 = Integer(n, v, INT32_MIN / 2, INT32_MAX / 2); }},
        {"n", [](auto& s, auto& n,
                 auto& v) { s.page.n = Integer(n, v, PageLimits::MinCells, PageLimits::MaxCells); }},
        {"k",
         [](auto& s, auto& n, auto& v) {
             s.k = Integer(n, v, PageLimits::MinPixelsPerCell, PageLimits::MaxPixelsPerCell);
         }},
        {"glyph", [](auto& s, auto&, auto& v) { s.page.glyph = Utf8ToCp932(v); }},
        {"title", [](auto& s, auto&, auto& v) { s.page.title = Utf8ToCp932(v); }},
        // The colour as #RRGGBB.
        {"background",
         [](auto& s, auto& n, auto& v) {
             uint32_t rgb = 0;
             const auto r = v.size() == 7 && v[0] == '#'
                                ? std::from_chars(v.data() + 1, v.data() + 7, rgb, 16)
                                : std::from_chars_result{v.data(), std::errc::invalid_argument};
             // The end pointer matters: "#12345G" parses without error but stops before the G.
             // "#FF8000" gives 0xFF8000, split below into 255, 128, 0.
             if (r.ec != std::errc() || r.ptr != v.data() + 7)
                 throw Exception("設定 " + n + " の値 " + v + " は正しくありません");
             s.page.background = TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
         }},
        {"square", [](auto& s, auto& n, auto& v) { s.page.square = Flag(n, v); }},
        // 文字列 as typed, UTF-8; its limit is the page builder's to check.
        {"phrase", [](auto& s, auto&, auto& v) { s.page.phrase = v; }},
        {"lookAlike", [](auto& s, auto& n, auto& v) { s.page.lookAlike = Flag(n, v); }},
        {"animate", [](auto& s, auto& n, auto& v) { s.animate = Flag(n, v); }},
        // 上限 in bytes, a whole number of KB; 0 is none.
        {"maxBytes",
         [](auto& s, auto& n, auto& v) {
             const int64_t bytes = Integer(n, v, 0, PageLimits::MaxLimitKB * int32_t(PageLimits::BytesPerKB));
             // Integer has already bounded the bytes; this refuses a size between two whole KB,
             // while 0 passes.
             if (bytes % PageLimits::BytesPerKB != 0)
                 throw Exception("設定 " + n + " の値 " + v + " は正しくありません");
             s.page.maxBytes = bytes;
         }},
    };
    return setters;
}

}  // namespace

// Lines apply in order, so a name given twice keeps its last value. Empty lines are skipped and
// the last line needs no line break.
TWebPageSettings ParsePageSettings(const std::string& text)
{
    TWebPageSettings settings;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        const size_t eq = line.find('=');
        // Without an equals sign this takes the whole line, which the message then names. The
        // first sign splits, so later ones belong to the value.
        const std::string name = line.substr(0, eq);
        const auto setter = Setters().find(name);
        if (eq == std::string::npos || setter == Setters().end())
            throw Exception("設定 " + name + " はありません");
        // Decoded only after the splitting, so an encoded line break (%0A) inside a value cannot
        // end its line.
        setter->second(settings, name, PercentDecoded(line.substr(eq + 1)));
    }
    return settings;
}
