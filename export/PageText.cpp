/*
 * Wraps the UTF-8 page source from PageClipboardUtf8 in a QString.
 */
#include "export/PageText.h"

#include "engine/PageUtf8.h"

QString PageClipboardText(const TTextArtPage& page)
{
    return QString::fromStdString(PageClipboardUtf8(page));
}
