#include "engine/PhraseText.h"

#include "engine/Cp932Text.h"
#include "engine/Exceptions.h"
#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

namespace {

// The full-width katakana and punctuation of U+FF61 (｡) to U+FF9D (ﾝ).
constexpr std::u16string_view kFullWidthKana =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
    u"ヤユヨラリルレロワン";
static_assert(kFullWidthKana.size() == 0xFF9D - 0xFF61 + 1);

constexpr char32_t kHalfWidthVoicedMark = 0xFF9E;      // ﾞ
constexpr char32_t kHalfWidthSemiVoicedMark = 0xFF9F;  // ﾟ

// The full-width form of a half-width character; any other comes back as
// it is. The sound marks are the caller's: they depend on the kana before.
char32_t FullWidth(char32_t c)
{
    if (c == U' ')
        return 0x3000;
    if (c >= U'!' && c <= U'~')
        return c - U'!' + 0xFF01;
    if (c >= 0xFF61 && c <= 0xFF9D)
        return kFullWidthKana[c - 0xFF61];
    // Code page 932 has these only as the one-byte "\" and "~", which would
    // make their cells half-width.
    if (c == 0x00A5)  // ¥
        return 0xFFE5;
    if (c == 0x203E)  // ‾
        return 0xFFE3;
    return c;
}

// The kana that the last character of the text and a combining sound mark
// make together, or 0 where Unicode has none (one character of the basic
// plane).
char32_t Joined(const std::u32string& text, char32_t combiningMark)
{
    if (text.empty() || text.back() > 0xFFFF)
        return 0;
    const std::u32string joined = ComposedNfc(std::u32string{text.back(), combiningMark});
    return joined.size() == 1 && joined[0] <= 0xFFFF ? joined[0] : 0;
}

std::string Utf8(std::u32string_view text)
{
    std::string utf8;
    for (const char32_t c : text)
        AppendUtf8(utf8, c);
    return utf8;
}

}  // namespace

TPhrase NormalisedPhrase(std::u32string_view typed)
{
    // Each character as typed, its full-width form in the text, line breaks
    // and controls left out. A sound mark joins the kana before it.
    std::u32string text;
    text.reserve(typed.size());
    int kept = 0;
    for (char32_t c : typed) {
        if (IsControlOrSeparator(c))
            continue;
        ++kept;
        if (c == kHalfWidthVoicedMark || c == kHalfWidthSemiVoicedMark) {
            const bool voiced = c == kHalfWidthVoicedMark;
            if (const char32_t kana = Joined(text, voiced ? 0x3099 : 0x309A)) {
                text.back() = kana;
                continue;
            }
            c = voiced ? 0x309B : 0x309C;  // ゛ ゜ on their own
        }
        text += FullWidth(c);
    }

    // One cell per character as a reader sees it: a base with its marks,
    // an emoji with its modifiers and joined parts.
    TPhrase result;
    result.length = kept;
    for (std::u32string& cluster : GraphemeClusters(text)) {
        // A cluster whose first character is invisible (a format character
        // such as U+200B standing alone) or a combining mark with nothing to
        // sit on shows no character of its own.
        if (IsFormatOrMark(cluster.front())) {
            result.length -= int(cluster.size());
            continue;
        }
        if (cluster.size() == 1) {
            // Alone it stays as typed: normalising would turn a compatibility
            // ideograph into its unified twin.
            result.characters.push_back(std::move(cluster));
            continue;
        }
        // Marks typed apart (か and U+3099) become the one character where
        // Unicode has it. That may give a half-width character again (the
        // Kelvin sign is K), which becomes full-width as typed ones do.
        std::u32string character = ComposedNfc(cluster);
        for (char32_t& c : character)
            c = FullWidth(c);
        result.characters.push_back(std::move(character));
    }
    return result;
}

std::vector<std::string> PhraseCharactersOfUtf8(std::string_view utf8)
{
    std::vector<std::string> characters;
    for (const std::u32string& character : NormalisedPhrase(Utf8ToUtf32(utf8)).characters)
        characters.push_back(Utf8(character));
    return characters;
}

std::string PhraseTooLongMessage(int length)
{
    return "文字列は " + std::to_string(PageLimits::MaxPhraseCharacters) + " 文字までです (" +
           std::to_string(length) + " 文字)";
}

std::vector<std::string> PhraseCellBytes(const TPhrase& phrase)
{
    if (phrase.length > PageLimits::MaxPhraseCharacters)
        throw Exception(PhraseTooLongMessage(phrase.length));
    std::vector<std::string> cells;
    cells.reserve(phrase.characters.size());
    for (const std::u32string& character : phrase.characters)
        cells.push_back(Utf8ToCp932(Utf8(character)));
    return cells;
}

TCellCharacters PageCellCharacters(const TPageSettings& settings)
{
    if (settings.phrase.empty())
        return TCellCharacters(settings.glyph);
    std::vector<std::string> cells = PhraseCellBytes(NormalisedPhrase(Utf8ToUtf32(settings.phrase)));
    if (cells.empty())
        return TCellCharacters(settings.glyph);
    return TCellCharacters(std::move(cells));
}
