/*
 * Re-encodes between QString and UTF-8, leaving the code page rules, lengths included, to
 * functions that work on byte strings.
 */
#include "platform/Cp932.h"

#include "engine/Cp932Text.h"

// Qt's strings through the byte strings' conversions.

std::string ToCp932(const QString& text)
{
    return Utf8ToCp932(text.toUtf8().toStdString());
}

int Cp932Length(const QString& text)
{
    return Cp932LengthOfUtf8(text.toUtf8().toStdString());
}

QString FromCp932(std::string_view bytes)
{
    return QString::fromStdString(Cp932ToUtf8(bytes));
}
