// The window library: everything that needs Qt's GUI libraries (the window
// and the whole-picture way of the command line), built as a shared
// library that the korina executable loads only when it needs it. A
// command-line export of JPEGs thus starts with Qt's core library alone.
//
// Its entry points are plain C functions; nothing thrown crosses them, and
// results come back as values. The first to be called says which build the
// library comes from, in plain C types; the others take our own objects and
// are called only when that build is the executable's, whose objects are
// then laid out alike on both sides.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TPageJob;
struct TExportSettings;

extern "C" {

// The program's version and the build's identity that the library was made
// with.
void KorinaWindowLibraryIdentity(const char** version, const char** build);
using TWindowLibraryIdentityEntry = void (*)(const char** version, const char** build);

// Runs the window as `korina [PICTURE]` does; the exit status.
int KorinaRunWindow(int argc, char** argv);
using TRunWindowEntry = int (*)(int argc, char** argv);

// Runs `korina export` as RunCommandLine does, in a GUI application on
// Qt's offscreen platform (no display), with the glyphs' outlines for
// 見た目の色; the exit status.
int KorinaRunCommandLine(int argc, char** argv);
using TRunCommandLineEntry = int (*)(int argc, char** argv);

// ConvertWholePicture for one picture: 0 when the page was written (with
// `warnings` set), 1 with `failure` set otherwise.
int KorinaConvertWholePicture(const TPageJob* job, const TExportSettings* settings,
                              std::vector<std::string>* warnings, std::string* failure);
using TConvertWholePictureEntry = int (*)(const TPageJob* job, const TExportSettings* settings,
                                          std::vector<std::string>* warnings, std::string* failure);
}

// The executable's side: runs the window from the library, or says why the
// library could not be loaded and gives 1.
int RunWindowFromLibrary(int argc, char** argv);
// The same for the command line in the library (KorinaRunCommandLine).
int RunCommandLineFromLibrary(int argc, char** argv);
