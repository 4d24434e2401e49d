// A program run as a child process, as scripts run it, for the tests that
// start the korina executable itself.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

struct TRun {
    int status = -1;  // -1: did not finish in a minute, or crashed
    std::string out;
    std::string err;
};

inline TRun RunProgram(const QString& program, const QStringList& arguments, const QString& folder,
                       const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    TRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// This process's environment as a machine without a display has it, and
// without the dynamic loader's reports, which would fill standard error.
inline QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LD_DEBUG"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}
