#include "export/PageText.h"

#include <QLocale>

#include "engine/PageUtf8.h"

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

QString LimitedByteCountText(int64_t bytes, const TColourDifference& difference)
{
    return ByteCountText(bytes) + QStringLiteral(" (平均色差 %1, 最大 %2)")
                                      .arg(difference.mean, 0, 'f', 1)
                                      .arg(difference.largest, 0, 'f', 1);
}
