// The page's text for the clipboard, without Qt: export/PageText.h gives it
// to the window as a QString, the web page's engine as UTF-8 bytes.
#pragma once

#include <string>

#include "export/TextArtPage.h"

// The page's HTML source in UTF-8: its code page 932 bytes decoded
// (characters the code page lacks already stand in it as character
// references), its character-set line naming UTF-8, since clipboard HTML
// travels as UTF-8 and a receiver that believes the declaration would
// otherwise garble it.
std::string PageClipboardUtf8(const TTextArtPage& page);
