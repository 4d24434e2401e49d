// The library's standard message table as this program writes it:
// hexadecimal values with a leading "$" ("Not a JPEG file: starts with
// $68 $65") instead of the library's "0x".
#pragma once

// Same codes and length as the library's own table; built once, lives for
// the whole run.
const char* const* ProgramMessageTable();
