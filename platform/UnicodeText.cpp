/*
 * Answers questions about Unicode text from Qt's character tables, while callers see only standard
 * strings and code points. Where Qt needs a string, ToQString turns UTF-32 into UTF-16, and the
 * result is given back as UTF-32.
 */
#include "engine/UnicodeText.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

namespace {

QString ToQString(std::u32string_view text)
{
    QString s;
    s.reserve(qsizetype(text.size()));
    for (const char32_t c : text) {
        // A code point above U+FFFF takes two units: U+1F600 becomes D83D DE00.
        if (QChar::requiresSurrogates(c)) {
            s += QChar(QChar::highSurrogate(c));
            s += QChar(QChar::lowSurrogate(c));
        } else {
            s += QChar(char16_t(c));
        }
    }
    return s;
}

}  // namespace

std::u32string Utf8ToUtf32(std::string_view utf8)
{
    // Qt's decoder, whose replacement of invalid sequences the window has
    // always had.
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return Utf16ToUtf32(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

bool IsControlOrSeparator(char32_t c)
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

bool IsFormatOrMark(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format || QChar::isMark(c);
}

std::u32string ComposedNfc(std::u32string_view text)
{
    const QList<uint> codes = ToQString(text).normalized(QString::NormalizationForm_C).toUcs4();
    return std::u32string(codes.begin(), codes.end());
}

std::vector<std::u32string> GraphemeClusters(std::u32string_view text)
{
    const QString s = ToQString(text);
    std::vector<std::u32string> clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype start = 0;
    size_t at = 0;  // the code point at start
    // The finder gives -1 once past the end, which stops the loop; an empty text gives no
    // clusters.
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        // Qt's grapheme rules can fall between the halves of a surrogate
        // pair (after U+FFFD, say); a character is never split.
        if (end < s.size() && s[end - 1].isHighSurrogate() && s[end].isLowSurrogate())
            continue;
        std::u32string cluster;
        // Copies from text, not from s: i counts UTF-16 units and at counts code points, so a pair
        // moves i by two and at by one. For "e", U+0301, U+1F600 the first cluster takes units 0
        // and 1, the second units 2 and 3, and at ends at 3.
        for (qsizetype i = start; i < end; ++i) {
            cluster += text[at++];
            if (QChar::requiresSurrogates(cluster.back()))
                ++i;
        }
        clusters.push_back(std::move(cluster));
        start = end;
    }
    return clusters;
}
