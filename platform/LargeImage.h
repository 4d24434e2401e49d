// Pictures in large-page memory (engine/LargeMemory.h), apart from the
// memory itself: only they need Qt's images.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>

// A new Format_RGB32 image of the given size, its pixels not initialised;
// a null image for a size that is not positive. Checks the size with the
// memory guard first and raises EOutOfMemory when it does not fit or cannot
// be had.
QImage NewRgb32Image(int width, int height);

// The same for Format_BGR888 (blue, green, red bytes, as a 24-bit BMP keeps
// them), rows padded to whole 32-bit words.
QImage NewBgr24Image(int width, int height);
