// The page's text for the clipboard (its size as the user reads it is
// engine/CountText.h).
#pragma once

#include <QString>
#include <cstdint>

#include "engine/PageUtf8.h"
#include "engine/SizeLimit.h"
#include "engine/TextArtPage.h"

// The page's HTML source in Unicode, for the clipboard as HTML and as plain
// text. The page's code page 932 bytes are decoded (characters the code
// page lacks already stand in it as character references), and its
// character-set line names UTF-8: clipboard HTML travels as UTF-8, and a
// receiver that believes the declaration would otherwise garble it.
QString PageClipboardText(const TTextArtPage& page);
