/*
 * Turns a QString into UTF-32 and passes it through NormalisedPhrase, so characters, length and
 * cell bytes rest on the same normalisation.
 */
#include "export/Phrase.h"

#include "engine/UnicodeText.h"

namespace {

std::u32string CodePoints(const QString& text)
{
    return Utf16ToUtf32(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

}  // namespace

QStringList PhraseCharacters(const QString& phrase)
{
    QStringList characters;
    // One character may hold several code points, hence a string for each.
    for (const std::u32string& character : NormalisedPhrase(CodePoints(phrase)).characters)
        characters << QString::fromUcs4(character.data(), qsizetype(character.size()));
    return characters;
}

int PhraseLength(const QString& phrase)
{
    return NormalisedPhrase(CodePoints(phrase)).length;
}

std::vector<std::string> PhraseCellBytes(const QString& phrase)
{
    // The argument's type picks the engine's overload.
    return PhraseCellBytes(NormalisedPhrase(CodePoints(phrase)));
}
