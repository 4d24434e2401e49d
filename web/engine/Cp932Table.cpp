// Code page 932 for the web build, whose C library has no iconv for it:
// tables made at build time from the desktop's glibc iconv
// (Cp932TableGen.cpp), walked the way platform/Cp932Text.cpp walks iconv.
#include <algorithm>
#include <cstdint>

#include "platform/Cp932Text.h"
#include "platform/Utf8.h"

namespace {

struct TCp932Entry {
    uint32_t key;
    uint32_t value;
};

#include "Cp932Table.inc"

const TCp932Entry* Find(const TCp932Entry* begin, const TCp932Entry* end, uint32_t key)
{
    const TCp932Entry* e =
        std::lower_bound(begin, end, key, [](const TCp932Entry& a, uint32_t k) { return a.key < k; });
    return e != end && e->key == key ? e : nullptr;
}

template <typename OnMissing>
std::string Convert(std::string_view text, OnMissing onMissing)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const char32_t c = DecodeUtf8(text.data() + i, n);
        if (const TCp932Entry* e = Find(std::begin(kToCp932), std::end(kToCp932), c)) {
            if (e->value > 0xFF)
                out += char(e->value >> 8);
            out += char(e->value & 0xFF);
        } else {
            onMissing(out, c);
        }
        i += n;
    }
    return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view text)
{
    return Convert(text,
                   [](std::string& out, char32_t cp) { out += "&#" + std::to_string(uint32_t(cp)) + ";"; });
}

int Cp932LengthOfUtf8(std::string_view text)
{
    int missing = 0;
    const std::string bytes = Convert(text, [&](std::string&, char32_t) { ++missing; });
    return int(bytes.size()) + 2 * missing;
}

std::string Cp932ToUtf8(std::string_view bytes)
{
    std::string utf8;
    for (size_t i = 0; i < bytes.size();) {
        const uint32_t one = static_cast<unsigned char>(bytes[i]);
        if (i + 1 < bytes.size()) {
            const uint32_t two = one << 8 | static_cast<unsigned char>(bytes[i + 1]);
            if (const TCp932Entry* e = Find(std::begin(kFromCp932), std::end(kFromCp932), two)) {
                AppendUtf8(utf8, e->value);
                i += 2;
                continue;
            }
        }
        if (const TCp932Entry* e = Find(std::begin(kFromCp932), std::end(kFromCp932), one))
            AppendUtf8(utf8, e->value);
        else
            utf8 += "\xEF\xBF\xBD";
        ++i;
    }
    return utf8;
}
