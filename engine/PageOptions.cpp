/*
 * Turns the rows of one settings table into readers, writers and messages for page settings. Each
 * row carries its form, its limits, its texts and pointers to the members it fills, so one switch
 * on the form serves both reading and writing a value. Typed text goes through the strict parsers
 * at the top and reaches the settings only once it has passed. The settings text of the web page
 * takes the same path line by line, then has its frame checked as a whole. Apart from the constant
 * table nothing is shared between calls.
 */
#include "engine/PageOptions.h"

#include <charconv>
#include <limits>

#include "engine/Cp932Text.h"
#include "engine/Exceptions.h"
#include "engine/GlyphShapes.h"
#include "engine/PhraseText.h"
#include "engine/UnicodeText.h"

namespace {

// Compares with the ASCII range directly, so neither the locale nor a negative char from a UTF-8
// byte matters.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits only, at most maxDigits of them, nothing around them.
std::optional<int64_t> Digits(std::string_view text, size_t maxDigits)
{
    // The length limit also guards the sum below: callers pass 10 or 12, and numbers of that many
    // digits are far from overflowing 64 bits. Leading zeros count towards it.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A whole decimal number within [least, most]: an optional sign and up to
// ten digits, nothing around them.
std::optional<int32_t> WholeNumber(std::string_view text, int64_t least, int64_t most)
{
    // The sign is noted before it is cut off. A lone "-" leaves nothing and "+-5" leaves "-5";
    // Digits refuses both.
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    const auto digits = Digits(text, 10);
    if (!digits)
        return std::nullopt;
    // Negated in 64 bits, so "-2147483648" passes: its digits alone would not fit an int32_t.
    const int64_t value = negative ? -*digits : *digits;
    // Narrowing the limits to what int32_t holds keeps the cast at the end lossless, even for a
    // row with wider limits.
    least = std::max(least, int64_t(std::numeric_limits<int32_t>::min()));
    most = std::min(most, int64_t(std::numeric_limits<int32_t>::max()));
    if (value < least || value > most)
        return std::nullopt;
    return int32_t(value);
}

std::optional<TColor> Colour(std::string_view text)
{
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    uint32_t rgb = 0;
    const auto r = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    // from_chars stops quietly at the first character that is no hex digit, so the end pointer
    // must be compared too: "#12345G" stops one short and is refused.
    if (r.ec != std::errc() || r.ptr != text.data() + 7 || text[1] == '-' || text[1] == '+')
        return std::nullopt;
    // Each cast keeps the low eight bits: "#FF8000" gives red FF, green 80 and blue 00.
    return TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void Replace(std::string& text, std::string_view field, const std::string& by)
{
    // The search resumes behind the inserted text. A typed value that itself contains the field
    // would otherwise be found again and again without end.
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + by.size()))
        text.replace(at, field.size(), by);
}

// The row's text with its numbers; {value} and {count} as given.
std::string Expanded(const TPageOption& option, const char* text, const std::string& value = {},
                     int count = 0)
{
    std::string out = text;
    Replace(out, "{least}", std::to_string(option.least));
    Replace(out, "{most}", std::to_string(option.most));
    // The quotient is computed for every row, whether or not its text has the field, so no row may
    // have a unit of zero.
    Replace(out, "{most/unit}", std::to_string(option.most / option.unit));
    if (out.find("{start}") != std::string::npos)
        Replace(out, "{start}", PageOptionValue(option, TPageSettings{}));
    Replace(out, "{value}", "'" + value + "'");
    Replace(out, "{count}", std::to_string(count));
    return out;
}

// Undoes percent-encoding byte by byte, so "%E3%81%82" becomes the three UTF-8 bytes of one
// character. A percent sign without two hex digits behind it stays as it is: "100%" comes back
// unchanged. A plus sign is not turned into a space.
std::string PercentDecoded(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            int v = 0;
            const auto r = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
            // The end pointer shows that both digits were read; "%4g" would otherwise pass as 4
            // and swallow the g.
            if (r.ec == std::errc() && r.ptr == s.data() + i + 3) {
                out += char(v);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// These names are the "form" values in the JSON, so changing one changes what its readers see.
// Cp932 goes out as "text".
const char* FormName(TOptionForm form)
{
    switch (form) {
        case TOptionForm::Whole:
            return "whole";
        case TOptionForm::Point:
            return "point";
        case TOptionForm::Bytes:
            return "bytes";
        case TOptionForm::Colour:
            return "colour";
        case TOptionForm::Flag:
            return "flag";
        case TOptionForm::Cp932:
            return "text";
        case TOptionForm::Phrase:
            return "phrase";
    }
    return "";
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and count as control characters. They are copied through unescaped instead.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::span<const TPageOption> PageOptions()
{
    return PageOptionTable;
}

// Searches the table in order and returns a reference to the row itself, not a copy.
const TPageOption& PageOption(std::string_view key)
{
    for (const TPageOption& option : PageOptionTable)
        if (key == option.key)
            return option;
    throw Exception("設定 " + std::string(key) + " はありません");
}

// An empty result means success and a text means refusal, which is easy to take the wrong way
// round. Each case finishes its checks before it assigns, and that is what keeps the settings
// untouched on a refusal; a new form must do the same.
std::optional<std::string> ReadPageOption(const TPageOption& option, std::string_view typed,
                                          TPageSettings& settings)
{
    const auto bad = [&option, typed](int count = 0) {
        return Expanded(option, option.bad, std::string(typed), count);
    };
    switch (option.form) {
        case TOptionForm::Whole: {
            const auto value = WholeNumber(typed, option.least, option.most);
            if (!value)
                return bad();
            settings.*option.whole = *value;
            return std::nullopt;
        }
        case TOptionForm::Point: {
            const size_t comma = typed.find(',');
            const auto x = comma == std::string_view::npos
                               ? std::nullopt
                               : WholeNumber(typed.substr(0, comma), option.least, option.most);
            // y is tried only after x was read. Without a comma, comma + 1 would wrap round to 0
            // and read the whole text as y. In "1,2,3" the second part is "2,3", which is refused.
            const auto y = x ? WholeNumber(typed.substr(comma + 1), option.least, option.most) : std::nullopt;
            if (!x || !y)
                return bad();
            settings.*option.whole = *x;
            settings.*option.second = *y;
            return std::nullopt;
        }
        case TOptionForm::Bytes: {
            // Goes to Digits directly, so a sign is refused, and twelve digits allow values beyond
            // int32_t.
            const auto value = Digits(typed, 12);
            if (!value || *value < option.least || *value > option.most)
                return bad();
            settings.*option.bytes = *value;
            return std::nullopt;
        }
        case TOptionForm::Colour: {
            const auto colour = Colour(typed);
            if (!colour)
                return bad();
            settings.*option.colour = *colour;
            return std::nullopt;
        }
        case TOptionForm::Flag:
            if (typed != "0" && typed != "1")
                return bad();
            settings.*option.flag = typed == "1";
            return std::nullopt;
        case TOptionForm::Cp932:
            // A most of zero means no limit here, and likewise for Phrase below.
            if (option.most > 0 && Cp932LengthOfUtf8(typed) > option.most)
                return bad();
            settings.*option.text = Utf8ToCp932(typed);
            return std::nullopt;
        case TOptionForm::Phrase: {
            // The glyph set counts its characters as the page builder
            // does, each once; the phrase counts them as typed.
            const int length = option.text == &TPageSettings::glyphSet
                                   ? GlyphSetLength(typed)
                                   : NormalisedPhrase(Utf8ToUtf32(typed)).length;
            if (option.most > 0 && length > option.most)
                return bad(length);
            // Stored as typed, in UTF-8; the normalised form serves only for counting. Cp932 text,
            // by contrast, is converted before it is stored.
            settings.*option.text = std::string(typed);
            return std::nullopt;
        }
    }
    // Reached only by a form outside the enumerators.
    return bad();
}

// The counterpart of ReadPageOption, in one fixed spelling: "+5" reads back as "5" and "#ff8000"
// as "#FF8000".
std::string PageOptionValue(const TPageOption& option, const TPageSettings& settings)
{
    switch (option.form) {
        case TOptionForm::Whole:
            return std::to_string(settings.*option.whole);
        case TOptionForm::Point:
            return std::to_string(settings.*option.whole) + "," + std::to_string(settings.*option.second);
        case TOptionForm::Bytes:
            return std::to_string(settings.*option.bytes);
        case TOptionForm::Colour: {
            const TColor c = settings.*option.colour;
            static const char hex[] = "0123456789ABCDEF";
            std::string text = "#";
            for (const uint8_t v : {c.Red(), c.Green(), c.Blue()}) {
                // High four bits first, then the low four: 200 is 0xC8 and gives "C8".
                text += hex[v >> 4];
                text += hex[v & 0xF];
            }
            return text;
        }
        case TOptionForm::Flag:
            return settings.*option.flag ? "1" : "0";
        case TOptionForm::Cp932:
            return Cp932ToUtf8(settings.*option.text);
        case TOptionForm::Phrase:
            return settings.*option.text;
    }
    return {};
}

int64_t PageOptionNumber(const TPageOption& option, const TPageSettings& settings)
{
    switch (option.form) {
        case TOptionForm::Whole:
        case TOptionForm::Point:
            return settings.*option.whole;
        case TOptionForm::Bytes:
            return settings.*option.bytes;
        case TOptionForm::Flag:
            return settings.*option.flag ? 1 : 0;
        // Colours and texts have no number, so a 0 from here does not tell them from a true zero.
        default:
            return 0;
    }
}

std::string PageOptionHelp(const TPageOption& option)
{
    return Expanded(option, option.help);
}

std::optional<std::string> FrameReachError(const TPageSettings& s)
{
    // Widened before multiplying, since the product of two int32_t can overflow. With 100 cells of
    // 10 pixels and X at 2147483000, the edge is 2147484000, past 2147483647, and is refused. An
    // edge exactly at the largest coordinate still fits.
    const int64_t side = int64_t(s.n) * s.k;
    const int64_t far = std::max(int64_t(s.x0), int64_t(s.y0)) + side;
    const int64_t largest = std::numeric_limits<int32_t>::max();
    if (far <= largest)
        return std::nullopt;
    return "the frame's far edge " + std::to_string(far) +
           " (X or Y + cells × pixels per cell) is past the largest coordinate " + std::to_string(largest) +
           ": '" + std::to_string(s.x0) + "," + std::to_string(s.y0) + "'";
}

// Lines and the first "=" are split off before decoding, so an encoded line break or equals sign
// stays part of its value. When a key comes twice, the later line wins.
TPageSettings ParsePageSettingsText(std::string_view text)
{
    TPageSettings settings;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        // Moves on before the skips below, which would otherwise loop on the same line. After a
        // last line without a line break it lands past the end and stops the loop.
        at = end + 1;
        if (line.empty())
            continue;
        const size_t eq = line.find('=');
        const std::string key(line.substr(0, eq));
        if (eq == std::string_view::npos)
            throw Exception("設定 " + key + " はありません");
        const TPageOption& option = PageOption(key);
        const std::string value = PercentDecoded(line.substr(eq + 1));
        if (option.form == TOptionForm::Phrase) {
            // Its limit is the page builder's to check, in the window's words.
            settings.*option.text = value;
            continue;
        }
        // A returned text means refusal. Only its presence counts here; the message is built anew
        // with the caption, or with the key where the caption is empty.
        if (ReadPageOption(option, value, settings))
            throw Exception("設定「" + std::string(*option.caption ? option.caption : option.key) +
                            "」の値「" + value + "」は正しくありません");
    }
    // Checked only after the last line, because the edge depends on several settings, which may
    // come in any order.
    if (FrameReachError(settings))
        throw Exception("設定「" + std::string(PageOption("at").key) + "」の値「" +
                        PageOptionValue(PageOption("at"), settings) + "」は正しくありません");
    return settings;
}

std::string PageOptionsJson()
{
    const TPageSettings start;
    std::string out = "[";
    for (const TPageOption& option : PageOptionTable) {
        // The bracket alone has length one, so the first row gets no comma before it.
        if (out.size() > 1)
            out += ",";
        out += "{\"key\":";
        AppendJsonString(out, option.key);
        out += ",\"control\":";
        AppendJsonString(out, option.control);
        out += ",\"caption\":";
        AppendJsonString(out, option.caption);
        out += ",\"form\":";
        AppendJsonString(out, FormName(option.form));
        out += ",\"least\":" + std::to_string(option.least) + ",\"most\":" + std::to_string(option.most) +
               ",\"unit\":" + std::to_string(option.unit) + ",\"start\":";
        // Quoted for every form, numbers too, while least, most and unit go out as bare numbers.
        AppendJsonString(out, PageOptionValue(option, start));
        out += "}";
    }
    return out + "]";
}
