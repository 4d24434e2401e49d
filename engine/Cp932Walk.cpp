/*
 * Converts UTF-8 to code page 932 by alternating two steps: AppendCp932Run takes what it can and
 * says how many input bytes it used, then the callback handles the one code point it stopped at.
 * Numeric character references and length counting differ only in that callback.
 */
#include <algorithm>

#include "engine/Cp932Run.h"
#include "engine/Cp932Text.h"
#include "engine/Utf8.h"

namespace {

// Walks the text in runs the code page holds; onMissing gets each code point
// between them that it lacks.
template <typename OnMissing>
std::string Convert(std::string_view text, OnMissing onMissing)
{
    std::string out;
    out.reserve(text.size());
    size_t at = AppendCp932Run(text, out);
    while (at < text.size()) {
        // Clamped so that a sequence cut off at the end of the text is not read past it.
        const size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        onMissing(out, DecodeUtf8(text.data() + at, n));
        at += n;
        at += AppendCp932Run(text.substr(at), out);
    }
    return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view text)
{
    return Convert(text,
                   [](std::string& out, char32_t cp) { out += "&#" + std::to_string(uint32_t(cp)) + ";"; });
}

int Cp932LengthOfUtf8(std::string_view text)
{
    int missing = 0;
    const std::string bytes = Convert(text, [&](std::string&, char32_t) { ++missing; });
    // Two bytes stand for each lacking character: four converted bytes and one missing give 6.
    return int(bytes.size()) + 2 * missing;
}

std::string Cp932BytesOf(char32_t c)
{
    if (c >= 0xD800 && c < 0xE000)
        return {};
    std::string utf8;
    AppendUtf8(utf8, c);
    std::string bytes;
    // The whole character must have been taken, in one or two bytes; an empty result means it was
    // not.
    if (AppendCp932Run(utf8, bytes) != utf8.size() || bytes.size() > 2)
        return {};
    return bytes;
}
