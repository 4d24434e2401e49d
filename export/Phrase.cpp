#include "export/Phrase.h"

#include <QTextBoundaryFinder>
#include <string_view>

#include "platform/Cp932.h"
#include "platform/Exceptions.h"

namespace {

// The full-width katakana and punctuation of U+FF61 (｡) to U+FF9D (ﾝ).
constexpr std::u16string_view kFullWidthKana =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモ"
    u"ヤユヨラリルレロワン";
static_assert(kFullWidthKana.size() == 0xFF9D - 0xFF61 + 1);

constexpr char32_t kHalfWidthVoicedMark = 0xFF9E;      // ﾞ
constexpr char32_t kHalfWidthSemiVoicedMark = 0xFF9F;  // ﾟ

// Line breaks and control characters, and halves of surrogate pairs that
// have lost their other half: nothing a cell could show.
bool IsDropped(char32_t c)
{
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate:
            return true;
        default:
            return false;
    }
}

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

void Append(QString& text, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    } else {
        text += QChar(char16_t(c));
    }
}

// The kana that the last character of the text and a combining sound mark
// make together, or 0 where Unicode has none.
char32_t Joined(const QString& text, char16_t combiningMark)
{
    if (text.isEmpty() || text.back().isSurrogate())
        return 0;
    const QString pair = QString(text.back()) + QChar(combiningMark);
    const QString joined = pair.normalized(QString::NormalizationForm_C);
    return joined.size() == 1 ? joined[0].unicode() : 0;
}

// A cluster whose first character is invisible (a format character such as
// U+200B standing alone) or a combining mark with nothing to sit on shows
// no character of its own.
bool ShowsNothing(char32_t first)
{
    return QChar::category(first) == QChar::Other_Format || QChar::isMark(first);
}

struct TNormalised {
    QStringList characters;
    int length = 0;  // the characters typed that reach a cell
};

TNormalised Normalise(const QString& phrase)
{
    // Each character as typed, its full-width form in the text, line breaks
    // and controls left out. A sound mark joins the kana before it.
    QString text;
    text.reserve(phrase.size());
    int kept = 0;
    for (qsizetype i = 0; i < phrase.size(); ++i) {
        char32_t c = phrase[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < phrase.size() && phrase[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(phrase[i], phrase[i + 1]);
            ++i;
        }
        if (IsDropped(c))
            continue;
        ++kept;
        if (c == kHalfWidthVoicedMark || c == kHalfWidthSemiVoicedMark) {
            const bool voiced = c == kHalfWidthVoicedMark;
            if (const char32_t kana = Joined(text, voiced ? 0x3099 : 0x309A)) {
                text.back() = QChar(char16_t(kana));
                continue;
            }
            c = voiced ? 0x309B : 0x309C;  // ゛ ゜ on their own
        }
        Append(text, FullWidth(c));
    }

    // One cell per character as a reader sees it: a base with its marks,
    // an emoji with its modifiers and joined parts.
    TNormalised result;
    result.length = kept;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end > start; end = clusters.toNextBoundary()) {
        // Qt's grapheme rules can fall between the halves of a surrogate
        // pair (after U+FFFD, say); a character is never split.
        if (end < text.size() && text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
            continue;
        const QString cluster = text.sliced(start, end - start);
        start = end;
        const QList<uint> codePoints = QStringView(cluster).toUcs4();
        if (ShowsNothing(codePoints.front())) {
            result.length -= int(codePoints.size());
            continue;
        }
        if (codePoints.size() == 1) {
            // Alone it stays as typed: normalising would turn a compatibility
            // ideograph into its unified twin.
            result.characters << cluster;
            continue;
        }
        // Marks typed apart (か and U+3099) become the one character where
        // Unicode has it. That may give a half-width character again (the
        // Kelvin sign is K), which becomes full-width as typed ones do.
        QString character;
        for (const char32_t c : QStringView(cluster.normalized(QString::NormalizationForm_C)).toUcs4())
            Append(character, FullWidth(c));
        result.characters << character;
    }
    return result;
}

}  // namespace

QStringList PhraseCharacters(const QString& phrase)
{
    return Normalise(phrase).characters;
}

int PhraseLength(const QString& phrase)
{
    return Normalise(phrase).length;
}

std::string PhraseTooLongMessage(int length)
{
    return "文字列は " + std::to_string(PageLimits::MaxPhraseCharacters) + " 文字までです (" +
           std::to_string(length) + " 文字)";
}

std::vector<std::string> PhraseCellBytes(const QString& phrase)
{
    const TNormalised normalised = Normalise(phrase);
    if (normalised.length > PageLimits::MaxPhraseCharacters)
        throw Exception(PhraseTooLongMessage(normalised.length));
    std::vector<std::string> cells;
    cells.reserve(size_t(normalised.characters.size()));
    for (const QString& character : normalised.characters)
        cells.push_back(ToCp932(character));
    return cells;
}

TCellCharacters PageCellCharacters(const TPageSettings& settings)
{
    if (settings.phrase.empty())
        return TCellCharacters(settings.glyph);
    std::vector<std::string> cells = PhraseCellBytes(QString::fromStdString(settings.phrase));
    if (cells.empty())
        return TCellCharacters(settings.glyph);
    return TCellCharacters(std::move(cells));
}
