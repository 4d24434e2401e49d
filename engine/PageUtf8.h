// The page as a whole, without Qt: its size as written, and its text for the
// clipboard, which export/PageText.h gives to the window as a QString, the
// web page's engine as UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/TextArtPage.h"

// The page's HTML source in UTF-8: its code page 932 bytes decoded
// (characters the code page lacks already stand in it as character
// references), its character-set line naming UTF-8, since clipboard HTML
// travels as UTF-8 and a receiver that believes the declaration would
// otherwise garble it.
std::string PageClipboardUtf8(const TTextArtPage& page);

// The number of bytes WritePageFile writes for the page.
int64_t PageByteCount(const TTextArtPage& page);
