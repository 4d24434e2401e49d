// A page's settings as the web page hands them to the engine: one line
// "name=value" per setting, each value percent-encoded UTF-8 (the page's
// encodeURIComponent). Every setting of the window's page has one name
// here; one that is not given keeps the window's start value. A new option
// of the page is one more name in the table of PageSettingsText.cpp and in
// the page's settings (web/page.js).
#pragma once

#include <cstdint>
#include <string>

#include "engine/PageSettings.h"

struct TWebPageSettings {
    TPageSettings page;
    int32_t k = PageLimits::MinPixelsPerCell;  // picture pixels per cell side
    bool animate = false;                      // アニメーション: an animation's page plays its frames
};

// Raises Exception for an unknown name, a value that is not one, or a
// value outside the window's limits.
TWebPageSettings ParsePageSettings(const std::string& text);
