// engine/UnicodeText.h with the browser's Unicode data, for the web
// page's engine: the categories through property escapes of regular
// expressions, normalisation form C through String.prototype.normalize and
// grapheme clusters through Intl.Segmenter, all of which workers have.
// The browser's Unicode version may be newer than the desktop's Qt's
// (docs/WEB.md says what that changes).
#include <emscripten.h>

#include <algorithm>

#include "engine/UnicodeText.h"
#include "engine/Utf8.h"

// JavaScript, which clang-format would take apart. The regular expressions
// are made from strings (their backslashes as character codes, which the
// macro's quoting would lose): the optimiser's parser may not know their
// escapes;
// and no for-of loop over a string, which the optimiser of Debian's
// emscripten breaks.
// clang-format off
EM_JS(int, KorinaCodePointClass, (int c), {
    const u = globalThis.korinaUnicode = globalThis.korinaUnicode || {};
    if (!u.dropped) {
        const p = (names) => names.map((name) => String.fromCharCode(92) + "p{" + name + "}").join("");
        u.dropped = new RegExp("^[" + p(["Cc", "Zl", "Zp", "Cs"]) + "]$", "u");
        u.invisible = new RegExp("^[" + p(["Cf", "M"]) + "]$", "u");
    }
    const s = String.fromCodePoint(c);
    return u.dropped.test(s) ? 1 : u.invisible.test(s) ? 2 : 0;
});

// The code points at `text` (count of them) as a JavaScript string.
EM_JS(int, KorinaNfc, (const char32_t* text, int count, char32_t* out, int room), {
    let s = "";
    for (let i = 0; i < count; ++i)
        s += String.fromCodePoint(HEAPU32[(text >>> 2) + i]);
    const t = s.normalize("NFC");
    let n = 0;
    for (let i = 0; i < t.length; ++n) {
        const c = t.codePointAt(i);
        if (n < room)
            HEAPU32[(out >>> 2) + n] = c;
        i += c > 0xFFFF ? 2 : 1;
    }
    return n;
});

// The number of code points of each cluster into `out` (room for count).
EM_JS(int, KorinaGraphemes, (const char32_t* text, int count, int* out), {
    let s = "";
    for (let i = 0; i < count; ++i)
        s += String.fromCodePoint(HEAPU32[(text >>> 2) + i]);
    const u = globalThis.korinaUnicode = globalThis.korinaUnicode || {};
    if (!u.graphemes)
        u.graphemes = new Intl.Segmenter(undefined, {granularity: "grapheme"});
    let n = 0;
    const parts = Array.from(u.graphemes.segment(s));
    for (let k = 0; k < parts.length; ++k) {
        HEAP32[(out >>> 2) + n] = Array.from(parts[k].segment).length;
        ++n;
    }
    return n;
});
// clang-format on

std::u32string Utf8ToUtf32(std::string_view utf8)
{
    std::u32string codes;
    codes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = Utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
        bool valid = (n > 1 || static_cast<unsigned char>(utf8[i]) < 0x80) && i + n <= utf8.size();
        for (size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        char32_t c = valid ? DecodeUtf8(utf8.data() + i, n) : 0xFFFD;
        // Overlong forms, surrogates and what lies beyond Unicode are not
        // characters either.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < kLeast[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            c = 0xFFFD;
        codes += c;
        i += valid ? n : 1;
    }
    return codes;
}

bool IsControlOrSeparator(char32_t c)
{
    return KorinaCodePointClass(int(c)) == 1;
}

bool IsFormatOrMark(char32_t c)
{
    return KorinaCodePointClass(int(c)) == 2;
}

std::u32string ComposedNfc(std::u32string_view text)
{
    // Normalisation form C makes a text at most three times as long; a
    // second call with the room the first one asked for, should it not.
    std::u32string out(text.size() * 3 + 4, U'\0');
    int n = KorinaNfc(text.data(), int(text.size()), out.data(), int(out.size()));
    if (size_t(n) > out.size()) {
        out.resize(size_t(n));
        n = KorinaNfc(text.data(), int(text.size()), out.data(), int(out.size()));
    }
    out.resize(size_t(n));
    return out;
}

std::vector<std::u32string> GraphemeClusters(std::u32string_view text)
{
    std::vector<int> sizes(text.size());
    const int count = KorinaGraphemes(text.data(), int(text.size()), sizes.data());
    std::vector<std::u32string> clusters;
    clusters.reserve(size_t(count));
    size_t at = 0;
    for (int i = 0; i < count && at < text.size(); ++i) {
        const size_t size = std::min(size_t(sizes[size_t(i)]), text.size() - at);
        clusters.emplace_back(text.substr(at, size));
        at += size;
    }
    return clusters;
}
