#include <QCoreApplication>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    // The command line runs without a display: no GUI application at all.
    if (IsCommandLineRun(argc, argv)) {
        QCoreApplication app(argc, argv);
        return RunCommandLine(QCoreApplication::arguments());
    }
    TQtApplication app(argc, argv);
    TProgram program(app, argv[0]);
    program.OpenFromArguments(QCoreApplication::arguments());
    return app.exec();
}
