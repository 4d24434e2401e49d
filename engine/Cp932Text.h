// Code page 932 text from and to UTF-8, without Qt: what platform/Cp932.h
// does for Qt's strings, here for byte strings. On the desktop it is glibc's
// iconv (engine/Cp932Text.cpp); the web build, whose C library has no code
// page 932, links a table made from that same iconv instead. Both share the
// walk of engine/Cp932Walk.cpp.
#pragma once

#include <string>
#include <string_view>

// Converts UTF-8 to code page 932. A character the code page cannot
// represent is written as a decimal character reference ("&#128512;").
std::string Utf8ToCp932(std::string_view utf8);

// Converts code page 932 bytes to UTF-8 (invalid bytes become U+FFFD).
std::string Cp932ToUtf8(std::string_view bytes);

// Length in code page 932 bytes; a character the code page lacks counts as two.
int Cp932LengthOfUtf8(std::string_view utf8);

// The code page's own one or two bytes for c; empty where it has none (and
// would write a character reference) and for a surrogate code point.
std::string Cp932BytesOf(char32_t c);
