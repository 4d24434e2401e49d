#include <QCoreApplication>
#include <QStringList>

#include "cli/CommandLine.h"
#include "app/WindowLibrary.h"
#include "platform/FileNames.h"

int main(int argc, char** argv)
{
    // The command line runs without a display: no GUI application at all,
    // and no GUI library unless a picture needs the whole-picture way.
    if (IsCommandLineRun(argc, argv)) {
        // Except for 見た目の色 with a glyph the browsers were not measured
        // for, and for pictures of the page: the outline and the painting
        // need Qt's font engine, so the whole run goes to the window
        // library, still without a display.
        // Names as bytes: any name the shell passes is opened as it is.
        const QStringList arguments = ArgumentsText(argc, argv);
        if (CommandLineNeedsOutlines(arguments) || CommandLineNeedsPainting(arguments))
            return RunCommandLineFromLibrary(argc, argv);
        QCoreApplication app(argc, argv);
        return RunCommandLine(arguments);
    }
    return RunWindowFromLibrary(argc, argv);
}
