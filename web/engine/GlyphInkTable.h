// Glyph inks for the web page's 見た目の色: the desktop's outline inks
// (app/GlyphInk.cpp) of every character code page 932 writes as itself,
// written into a table at build time (GlyphInkTableGen.cpp), since the
// engine has no font engine of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// The table's ink of ch (see TGlyphInk in engine/GlyphCoverage.h). Raises
// for a character the table lacks (one code page 932 writes as a character
// reference): its ink is not known here, and none is made up.
double WebGlyphInk(char32_t ch);

// The ink map of ch (see TGlyphInkMap in engine/GlyphShapes.h) from the
// table of the presets' characters the build makes with the desktop's
// code. Raises for a character the table lacks.
bool WebGlyphInkMap(char32_t ch, int32_t width, int32_t height, float* coverage);

// Takes glyph-maps.js's records (the maps of code page 932's other
// full-width characters), which WebGlyphInkMap then reads after its own
// table. False, and none kept, for records out of their form.
bool SetMoreGlyphInkMaps(const uint8_t* data, size_t size);

// Installs WebGlyphInk as GlyphCoverage's source and WebGlyphInkMap as the
// ink maps'; once, at the engine's start.
void InstallWebGlyphInk();
