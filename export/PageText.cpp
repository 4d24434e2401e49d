#include "export/PageText.h"

#include <QLocale>

#include "export/PageUtf8.h"

int64_t PageByteCount(const TTextArtPage& page)
{
    int64_t bytes = int64_t(page.Header.size()) + int64_t(page.Footer.size());
    for (const std::string& line : page.Lines)
        bytes += int64_t(line.size());
    return bytes;
}

QString PageClipboardText(const TTextArtPage& page)
{
    return QString::fromStdString(PageClipboardUtf8(page));
}

QString ByteCountText(int64_t bytes)
{
    // The Japanese locale groups digits by three with commas, whatever the
    // system's locale.
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(qlonglong(bytes)) + QStringLiteral(" バイト");
}
