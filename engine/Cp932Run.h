// The one step in which the two code page 932 conversions differ: glibc's
// iconv on the desktop (engine/Cp932Text.cpp), the tables of the web
// build (web/engine/Cp932Table.cpp). The walk around it, with the character
// references for what the code page lacks, is engine/Cp932Walk.cpp's.
#pragma once

#include <string>
#include <string_view>

// Appends the code page's bytes for the longest start of the UTF-8 text
// that the code page holds; returns how many bytes of the text that took
// (all of them, or up to the first character the code page lacks).
size_t AppendCp932Run(std::string_view utf8, std::string& out);
