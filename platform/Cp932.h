// Text in the system code page 932 (Shift_JIS as Windows extends it).
// The HTML page keeps the user's glyph and title as these bytes.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// Converts to code page 932. A character the code page cannot represent is
// written as a decimal character reference ("&#128512;"), so nothing typed
// is lost.
std::string ToCp932(const QString& text);

// Converts code page 932 bytes back to Unicode (invalid bytes become U+FFFD).
QString FromCp932(std::string_view bytes);

// Length in code page 932 bytes; a character the code page lacks counts as two.
int Cp932Length(const QString& text);
