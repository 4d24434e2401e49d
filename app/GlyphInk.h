// A glyph's ink from its outline in the page's font, through Qt's font
// engine (the one the preview draws with): the source of GlyphCoverage for
// characters the browsers were not measured for. Needs a QGuiApplication.
#pragma once

#include "platform/GuiOnly.h"

// The ink of ch drawn black on white at the page's 10 px font, in square
// pixels (see TGlyphInk in engine/GlyphCoverage.h). The font is the page's
// full-width Japanese one, as the square-cells line and the preview name it,
// with Qt's fallback for characters it lacks, as a browser falls back.
double PageGlyphInk(char32_t ch);

// Installs PageGlyphInk as GlyphCoverage's source.
void UseOutlineCoverage();
