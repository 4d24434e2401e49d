#include "engine/Cp932Text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "engine/Cp932Run.h"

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
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[256];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buf, size_t(o - buf));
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

}  // namespace

size_t AppendCp932Run(std::string_view utf8, std::string& out)
{
    // iconv takes its input through a non-const pointer but never writes it.
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    ToCp932Converter().Convert(in, inLeft, out);
    return utf8.size() - inLeft;
}

std::string Cp932ToUtf8(std::string_view bytes)
{
    std::string copy(bytes);
    char* in = copy.data();
    size_t inLeft = copy.size();
    std::string utf8;
    while (!FromCp932Converter().Convert(in, inLeft, utf8)) {
        utf8 += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
    }
    return utf8;
}
