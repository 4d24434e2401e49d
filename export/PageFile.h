// The page writer: the window's save and the command line write pages
// through it.
#pragma once

#include <string>

#include "export/TextArtPage.h"

// Writes header, lines and footer to the file (name in UTF-8), replacing it
// atomically; in a folder that cannot take a temporary file, an existing
// writable file is written in place.
// Raises EFCreateError or EWriteError (with the file name) on failure; the
// previous file is then untouched, except after a failed write in place.
void WritePageFile(const std::string& fileName, const TTextArtPage& page);
