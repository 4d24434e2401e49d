// The command line. `korina [PICTURE]` opens the window, with the picture
// loaded when one is named; `korina export [options] PICTURE...` writes one
// page per picture without a window and without a display.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/PageSettings.h"

// What one export run is asked to do: the page's settings and the run's
// own. The defaults are the window's start values.
// What each picture's output is: its page, or the page as a picture.
enum class TOutputFormat { Html, Png };

struct TExportSettings : TPageSettings {
    QStringList pictures;  // as given, in order
    QString output;        // -o: the page, or the pages' folder; empty: beside each picture
    TOutputFormat format = TOutputFormat::Html;  // --format, or an output named *.png
    int scale = 1;                               // --scale: the picture's pixels per page pixel
    bool whole = false;                          // the frame covers the largest centred square
    bool strict = false;                         // a frame outside the picture fails it instead of a warning
    int jobs = 1;                                // pictures converted at once
    bool quiet = false;                          // no progress display
    bool verbose = false;                        // the libraries' own messages too, after each picture's line
    // --max-pixels: the largest picture taken, 0 for no limit; unset, the
    // limit of KORINA_MAX_PIXELS or the default.
    std::optional<uint64_t> maxPixels;
};

struct TCommandLine {
    enum class TAction { Export, Help, Version, UsageError };
    TAction action = TAction::UsageError;
    TExportSettings settings;  // for Export
    std::string text;          // the help text, the version line or the usage error
};

// True when the arguments ask for the command line (`export`, or the help
// or version of the program) rather than the window. Decided before any
// application object exists, so that the command line needs no display.
bool IsCommandLineRun(int argc, const char* const* argv);

// Parses the whole argument list (the program's name first, as
// QCoreApplication::arguments() gives it) and checks every value. Reads no
// files. `cores` is the default number of jobs.
TCommandLine ParseCommandLine(const QStringList& arguments, int cores);

// True when the arguments ask for an export with 見た目の色 whose glyph has
// characters that the browsers were not measured for: their coverage comes
// from the glyph's outline, which needs Qt's GUI libraries (the window
// library). Pure, like ParseCommandLine.
bool CommandLineNeedsOutlines(const QStringList& arguments);

// True when the arguments ask for an export of pictures (PNG): painting
// the glyphs needs Qt's GUI libraries (the window library). Pure.
bool CommandLineNeedsPainting(const QStringList& arguments);

// The hint that follows a usage error.
extern const char* const UsageHint;

// Runs the command line: help, version, a usage error (status 2) or the
// export batch (status 0 or 1). Writes only to standard output and error.
int RunCommandLine(const QStringList& arguments);
