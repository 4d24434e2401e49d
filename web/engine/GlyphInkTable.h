// Glyph inks for the web page's 見た目の色: the desktop's outline inks
// (app/GlyphInk.cpp) of every character code page 932 writes as itself,
// written into a table at build time (GlyphInkTableGen.cpp), since the
// engine has no font engine of its own.
#pragma once

// The table's ink of ch (see TGlyphInk in engine/GlyphCoverage.h). Raises
// for a character the table lacks (one code page 932 writes as a character
// reference): its ink is not known here, and none is made up.
double WebGlyphInk(char32_t ch);

// Installs WebGlyphInk as GlyphCoverage's source; once, at the engine's start.
void InstallWebGlyphInk();
