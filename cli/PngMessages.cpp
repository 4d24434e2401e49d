// libpng prints its errors to standard error itself unless it is given an
// error function, and Qt's PNG reader gives it a warning function only
// (its warnings are Qt messages, its errors are not). The executable
// therefore defines png_set_error_fn, which the dynamic linker finds
// before libpng's own for Qt's GUI library, and passes it on with an error
// function where Qt gives none: the error becomes a Qt message like the
// warnings ("libpng error: ..."), which the command line keeps for its
// picture, and the read ends as libpng's own handler ends it. Where Qt
// carries its own libpng, nothing is found here and nothing changes.
#include <QtGlobal>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <mutex>
#include <string>

namespace {

using TPng = void*;
using TErrorFunction = void (*)(TPng, const char*);
using TSetErrorFunction = void (*)(TPng, void*, TErrorFunction, TErrorFunction);
using TLongJump = void (*)(TPng, int);

TSetErrorFunction g_setErrorFunction = nullptr;
TLongJump g_longJump = nullptr;

// Only notes the name: dl_iterate_phdr holds the loader's list lock while
// it calls here, and a dlopen here would wait for the loader's other lock,
// which a dlopen on another thread (iconv loading its code page module)
// holds while it waits for the list: the two threads then wait for ever.
int FindLibpng(dl_phdr_info* info, size_t, void* found)
{
    const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
    if (!name || std::strncmp(name + 1, "libpng", 6) != 0)
        return 0;
    *static_cast<std::string*>(found) = info->dlpi_name;
    return 1;
}

// libpng's own two functions, from the libpng that is loaded (the one that
// called here through Qt).
void FindLibpngFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string name;
        dl_iterate_phdr(FindLibpng, &name);
        void* const libpng = name.empty() ? nullptr : dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!libpng)
            return;
        g_setErrorFunction = reinterpret_cast<TSetErrorFunction>(dlsym(libpng, "png_set_error_fn"));
        g_longJump = reinterpret_cast<TLongJump>(dlsym(libpng, "png_longjmp"));
    });
}

// libpng's default error handling, with a Qt message instead of a line on
// standard error: the message, then the jump back to the reader's setjmp.
// Nothing with a destructor is alive at the jump.
void PngError(TPng png, const char* message)
{
    qWarning("libpng error: %s", message);
    g_longJump(png, 1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void png_set_error_fn(TPng png, void* errorData,
                                                                        TErrorFunction error,
                                                                        TErrorFunction warning)
{
    FindLibpngFunctions();
    if (!g_setErrorFunction)
        return;
    g_setErrorFunction(png, errorData, error || !g_longJump ? error : PngError, warning);
}
