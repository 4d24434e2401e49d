/*
 * Converts between UTF-8 and code page 932 with iconv, replacing what does not convert instead of
 * failing on it. In both directions the converter runs until it meets such input, and the caller
 * deals with that piece, steps over it and calls again with the same pointer and count. Writing
 * and measuring share one walk and differ only in what a lacking character adds.
 */
#include "platform/Cp932Text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "platform/Utf8.h"

namespace {

// One converter per direction and thread; iconv descriptors are stateful.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible; returns false at an unconvertible or
    // incomplete sequence, leaving in/inLeft on it.
    bool Convert(char*& in, size_t& inLeft, std::string& out)
    {
        // Back to the initial state, so that nothing left by a call that stopped midway affects
        // this text.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[256];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buf, size_t(o - buf));
            // E2BIG only means that buf is full: in and inLeft have advanced, and the loop goes on
            // with buf emptied.
            if (r == size_t(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter& ToCp932Converter()
{
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

Converter& FromCp932Converter()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// Walks the text through the converter; onMissing gets each code point the
// code page lacks.
template <typename OnMissing>
std::string Convert(std::string_view text, OnMissing onMissing)
{
    std::string utf8(text);
    char* in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    std::string out;
    out.reserve(inLeft);
    while (!ToCp932Converter().Convert(in, inLeft, out)) {
        // Capped at what is left, or a sequence cut off by the end would make inLeft wrap around.
        const size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(*in)), inLeft);
        onMissing(out, DecodeUtf8(in, n));
        in += n;
        inLeft -= n;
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
    // "a" followed by U+1F600 counts 1 + 2 = 3, although Utf8ToCp932 writes 1 + 9 bytes for it.
    return int(bytes.size()) + 2 * missing;
}

std::string Cp932ToUtf8(std::string_view bytes)
{
    std::string copy(bytes);
    char* in = copy.data();
    size_t inLeft = copy.size();
    std::string utf8;
    while (!FromCp932Converter().Convert(in, inLeft, utf8)) {
        utf8 += "\xEF\xBF\xBD";
        // Gives up a single byte, so a valid character right after it is still converted.
        ++in;
        --inLeft;
    }
    return utf8;
}
