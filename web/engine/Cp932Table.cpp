// Code page 932 for the web build, whose C library has no iconv for it:
// tables made at build time from the desktop's glibc iconv
// (Cp932TableGen.cpp), the step of engine/Cp932Walk.cpp's walk that iconv
// takes on the desktop.
#include <algorithm>
#include <cstdint>

#include "engine/Cp932Run.h"
#include "engine/Cp932Text.h"
#include "engine/Utf8.h"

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

}  // namespace

size_t AppendCp932Run(std::string_view utf8, std::string& out)
{
    size_t at = 0;
    while (at < utf8.size()) {
        const size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const TCp932Entry* e =
            Find(std::begin(kToCp932), std::end(kToCp932), DecodeUtf8(utf8.data() + at, n));
        if (!e)
            break;
        if (e->value > 0xFF)
            out += char(e->value >> 8);
        out += char(e->value & 0xFF);
        at += n;
    }
    return at;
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
