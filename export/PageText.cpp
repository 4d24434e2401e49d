#include "export/PageText.h"

#include <QLocale>
#include <string_view>

#include "platform/Cp932.h"

namespace {

constexpr std::string_view kFileCharset = "charset=Shift_JIS\">";
constexpr std::string_view kUnicodeCharset = "charset=UTF-8\">";

}  // namespace

int64_t PageByteCount(const TTextArtPage& page)
{
    int64_t bytes = int64_t(page.Header.size()) + int64_t(page.Footer.size());
    for (const std::string& line : page.Lines)
        bytes += int64_t(line.size());
    return bytes;
}

QString PageClipboardText(const TTextArtPage& page)
{
    std::string bytes;
    bytes.reserve(size_t(PageByteCount(page)));
    bytes += page.Header;
    // The declaration is the header's first element that can hold it; the
    // title, which may spell the same text, comes after it.
    const size_t at = bytes.find(kFileCharset);
    if (at != std::string::npos)
        bytes.replace(at, kFileCharset.size(), kUnicodeCharset);
    for (const std::string& line : page.Lines)
        bytes += line;
    bytes += page.Footer;
    return FromCp932(bytes);
}

QString ByteCountText(int64_t bytes)
{
    // The Japanese locale groups digits by three with commas, whatever the
    // system's locale.
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(qlonglong(bytes)) + QStringLiteral(" バイト");
}
