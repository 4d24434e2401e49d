// The colours apart from Qt's (engine/Color.h): only the widgets need
// Qt's colours.
#pragma once

#include "platform/GuiOnly.h"

#include "engine/Color.h"

class QColor;

// Explicit conversions to and from Qt; system colours are resolved first.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);
