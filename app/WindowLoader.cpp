// The korina executable's side of the window library (and the command
// line's tests', built as the executable is): found beside the executable
// (the build tree) or in its installed place, loaded once, on the first
// call that needs it, from whichever thread.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/WholePicture.h"
#include "app/WindowLibrary.h"

namespace {

struct TWindowLibrary {
    TRunWindowEntry runWindow = nullptr;
    TRunCommandLineEntry runCommandLine = nullptr;
    TConvertWholePictureEntry convertWholePicture = nullptr;
    std::string error;  // why it is not there
};

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string file(path, size_t(length));
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

// Why the library at `path` is not this program's, or nothing when it is:
// it must come from the same build, since the entry points after this one
// take the program's own objects.
std::string OtherBuild(void* handle, const std::string& path)
{
    const char* version = nullptr;
    const char* build = nullptr;
    if (const auto identity =
            reinterpret_cast<TWindowLibraryIdentityEntry>(::dlsym(handle, "KorinaWindowLibraryIdentity")))
        identity(&version, &build);
    if (version && build && std::strcmp(version, KORINA_VERSION) == 0 &&
        std::strcmp(build, KORINA_BUILD_IDENTITY) == 0)
        return {};
    const std::string of = version && build ? std::string("version ") + version + ", build " + build
                                            : std::string("no version: an older one");
    return "the window library " + path + " is from another build (" + of + "; this program: version " +
           KORINA_VERSION + ", build " KORINA_BUILD_IDENTITY "): install the program again";
}

TWindowLibrary Load()
{
    TWindowLibrary library;
    const std::string folder = ExecutableFolder();
    void* handle = nullptr;
    std::string tried;
    std::string path;
    for (const char* place : {"/", "/" KORINA_WINDOW_LIBRARY_FROM_BIN "/"}) {
        path = folder + place + KORINA_WINDOW_LIBRARY_NAME;
        handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle)
            break;
        const char* error = ::dlerror();
        if (tried.empty() || (error && std::string(error).find("No such file") == std::string::npos))
            tried = error ? error : path;
    }
    if (!handle) {
        library.error = "the window library could not be loaded: " + tried;
        return library;
    }
    library.error = OtherBuild(handle, path);
    if (!library.error.empty())
        return library;
    library.runWindow = reinterpret_cast<TRunWindowEntry>(::dlsym(handle, "KorinaRunWindow"));
    library.runCommandLine = reinterpret_cast<TRunCommandLineEntry>(::dlsym(handle, "KorinaRunCommandLine"));
    library.convertWholePicture =
        reinterpret_cast<TConvertWholePictureEntry>(::dlsym(handle, "KorinaConvertWholePicture"));
    if (!library.runWindow || !library.runCommandLine || !library.convertWholePicture)
        library.error = "the window library lacks its entry points";
    return library;
}

// Loaded once for the whole run; the library stays until the program ends.
const TWindowLibrary& WindowLibrary()
{
    static const TWindowLibrary library = Load();
    return library;
}

}  // namespace

int RunWindowFromLibrary(int argc, char** argv)
{
    const TWindowLibrary& library = WindowLibrary();
    if (!library.error.empty()) {
        std::fprintf(stderr, "korina: %s\n", library.error.c_str());
        return 1;
    }
    return library.runWindow(argc, argv);
}

int RunCommandLineFromLibrary(int argc, char** argv)
{
    const TWindowLibrary& library = WindowLibrary();
    if (!library.error.empty()) {
        std::fprintf(stderr, "korina export: %s\n", library.error.c_str());
        return 1;
    }
    return library.runCommandLine(argc, argv);
}

// The executable's ConvertWholePicture: the window library's. Being defined
// here, it keeps the static library's own definition (and with it every GUI
// library) out of the executable.
std::optional<std::string> ConvertWholePicture(const TPageJob& job, const TExportSettings& settings,
                                               std::vector<std::string>* warnings)
{
    const TWindowLibrary& library = WindowLibrary();
    if (!library.error.empty())
        return library.error;
    std::string failure;
    if (library.convertWholePicture(&job, &settings, warnings, &failure) != 0)
        return failure;
    return std::nullopt;
}
