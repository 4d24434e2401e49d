// The window where it cannot work as asked: with no display to open it on,
// the program says so in one line and ends with status 1 instead of Qt's
// abort; with no Japanese font, it starts and says which package brings one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "ProgramRun.h"
#include "app/Program.h"

namespace {

struct TNoDisplayCase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> environment;  // beside no display at all
    QStringList arguments;
};

TEST(NoDisplayTest, TheWindowWithoutADisplaySaysSoInOneLineAndEndsWithStatusOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A Wayland display named but no compositor behind it: its socket
    // would be in XDG_RUNTIME_DIR, here an empty folder.
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    const std::string runtimeDir = runtime.toStdString();
    const std::vector<TNoDisplayCase> cases = {
        {"no display at all", {}, {}},
        {"no display, a picture to open", {}, {QStringLiteral("photo.jpg")}},
        {"a Wayland display without a compositor",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", runtimeDir.c_str()}},
         {}},
        {"Qt told to use X, with no X display", {{"QT_QPA_PLATFORM", "xcb"}}, {}},
    };
    for (const TNoDisplayCase& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment environment = WithoutDisplay();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        for (const auto& [name, value] : c.environment)
            environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
        const TRun run = RunProgram(QStringLiteral(KORINA_EXECUTABLE), c.arguments, dir.path(), environment);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, std::string(NoDisplayLine) + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(NoDisplayTest, WithoutAJapaneseFontTheWindowStartsAndSaysWhichPackageBringsOne)
{
    // A fontconfig that knows one font folder, an empty one.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fonts = dir.filePath(QStringLiteral("fonts"));
    ASSERT_TRUE(QDir().mkpath(fonts));
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                     .arg(fonts, dir.filePath(QStringLiteral("cache")))
                     .toUtf8());
    config.close();

    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(KORINA_EXECUTABLE), QStringList{});
    ASSERT_TRUE(process.waitForStarted());
    // The line comes as the window is made; the wait bounds only a failure.
    std::string err;
    const std::string expected = "korina: no Japanese font found: ";
    while (err.find(expected) == std::string::npos && process.state() == QProcess::Running &&
           process.waitForReadyRead(60000))
        err += process.readAllStandardError().toStdString();
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    err += process.readAllStandardError().toStdString();
    EXPECT_TRUE(running) << err;

    const size_t at = err.find(expected);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(expected, at + 1), std::string::npos) << err;
    const std::string line = err.substr(at, err.find('\n', at) - at);
    EXPECT_NE(line.find("fonts-ipafont-gothic"), std::string::npos) << line;
    EXPECT_NE(line.find("fonts-noto-cjk"), std::string::npos) << line;
}

}  // namespace
