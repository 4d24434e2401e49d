// A glyph's ink from its outline in the page's font, through Qt's font
// engine (the one the preview draws with): the source of GlyphCoverage for
// characters the browsers were not measured for. Needs a QGuiApplication.
#pragma once

#include <cstdint>

#include "platform/GuiOnly.h"

// The ink of ch drawn black on white at the page's 10 px font, in square
// pixels (see TGlyphInk in engine/GlyphCoverage.h). The font is the page's
// full-width Japanese one, as the square-cells line and the preview name it,
// with Qt's fallback for characters it lacks, as a browser falls back.
double PageGlyphInk(char32_t ch);

// The ink map of ch (see TGlyphInkMap in engine/GlyphShapes.h): the glyph
// in the same font, set on a line of the cell's height as a browser sets
// it (the font's ascent and descent centred on the line), its advance
// starting at the cell's left. False when no font has a glyph for ch.
bool PageGlyphInkMap(char32_t ch, int32_t width, int32_t height, float* coverage);

// Installs PageGlyphInk as GlyphCoverage's source, and PageGlyphInkMap as
// the ink maps'.
void UseOutlineCoverage();
