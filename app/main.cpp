#include <QCoreApplication>

#include "app/CommandLine.h"
#include "app/WindowLibrary.h"

int main(int argc, char** argv)
{
    // The command line runs without a display: no GUI application at all,
    // and no GUI library unless a picture needs the whole-picture way.
    if (IsCommandLineRun(argc, argv)) {
        QCoreApplication app(argc, argv);
        return RunCommandLine(QCoreApplication::arguments());
    }
    return RunWindowFromLibrary(argc, argv);
}
