#include "engine/PageUtf8.h"

#include <string_view>

#include "engine/Cp932Text.h"

namespace {

constexpr std::string_view kFileCharset = "charset=Shift_JIS\">";
constexpr std::string_view kUnicodeCharset = "charset=UTF-8\">";

}  // namespace

std::string PageClipboardUtf8(const TTextArtPage& page)
{
    std::string bytes;
    size_t size = page.Header.size() + page.Footer.size();
    for (const std::string& line : page.Lines)
        size += line.size();
    bytes.reserve(size);
    bytes += page.Header;
    // The declaration is the header's first element that can hold it; the
    // title, which may spell the same text, comes after it.
    const size_t at = bytes.find(kFileCharset);
    if (at != std::string::npos)
        bytes.replace(at, kFileCharset.size(), kUnicodeCharset);
    for (const std::string& line : page.Lines)
        bytes += line;
    bytes += page.Footer;
    return Cp932ToUtf8(bytes);
}

int64_t PageByteCount(const TTextArtPage& page)
{
    int64_t bytes = int64_t(page.Header.size()) + int64_t(page.Footer.size());
    for (const std::string& line : page.Lines)
        bytes += int64_t(line.size());
    return bytes;
}
