/*
 * Converts colours between TColor and QColor; only red, green and blue are carried over, not
 * alpha.
 */
#include "platform/QtColor.h"

#include <QColor>

QColor ToQColor(TColor c)
{
    const TColor r = ResolveColor(c);
    return QColor(r.Red(), r.Green(), r.Blue());
}

TColor FromQColor(const QColor& c)
{
    return TColor::FromRgb(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}
