// BMP file images into the web engine's picture: the desktop's own BMP
// reader (engine/BmpDecode.h), its pixels turned to the picture's order
// (red, green, blue) as they come.
#pragma once

#include "web/engine/WebPicture.h"

class TStream;

// Reads a BMP file image from the stream's position into `into`; false for
// an empty rest. Raises what the reader raises.
bool ReadBmpPicture(TStream& stream, TWebPicture& into);
