// The korina executable loads Qt's GUI libraries only through the window
// library, and only when it needs them: not for an export of JPEGs, but for
// a picture that takes the whole-picture way and for the window. Without
// the library, only those fail, each with its message.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "BmpFixtures.h"
#include "JpegFixtures.h"
#include "ProgramRun.h"

namespace {

// The libraries the dynamic loader opened for a run, from its own report.
TRun RunReportingLibraries(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    return RunProgram(program, arguments, folder, environment);
}

bool Opened(const TRun& run, const std::string& library)
{
    return run.err.find(library) != std::string::npos;
}

class WindowLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write("photo.jpg", JpegFixtures::MakeJpeg({.width = 120, .height = 90, .quality = 85}));
        Write("logo.bmp", bmpfix::DecoderBmp(21, 13, 24));
    }
    void Write(const char* name, const JpegFixtures::TBytes& bytes)
    {
        JpegFixtures::WriteFile(dir.filePath(QString::fromUtf8(name)).toStdString(), bytes);
    }
    bool Exists(const char* name) { return QFile::exists(dir.filePath(QString::fromUtf8(name))); }

    QTemporaryDir dir;
};

TEST_F(WindowLibraryTest, AJpegExportOpensNoGuiLibraryAndABmpOpensThemThroughTheWindowLibrary)
{
    const QString korina = QStringLiteral(KORINA_EXECUTABLE);
    const TRun jpeg = RunReportingLibraries(korina, {"export", "-q", "photo.jpg"}, dir.path());
    EXPECT_EQ(jpeg.status, 0);
    EXPECT_TRUE(Exists("photo.html"));
    EXPECT_TRUE(Opened(jpeg, "libQt6Core"));
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libkorina_window", "libX11", "libGL"})
        EXPECT_FALSE(Opened(jpeg, library)) << library;

    const TRun bmp = RunReportingLibraries(korina, {"export", "-q", "logo.bmp"}, dir.path());
    EXPECT_EQ(bmp.status, 0);
    EXPECT_TRUE(Exists("logo.html"));
    EXPECT_TRUE(Opened(bmp, "libkorina_window"));
    EXPECT_TRUE(Opened(bmp, "libQt6Gui"));
}

TEST_F(WindowLibraryTest, WithoutTheLibraryOnlyWhatNeedsItFailsWithItsMessage)
{
    // The executable alone in a folder, where neither place of the library is.
    const QString korina = dir.filePath(QStringLiteral("bin/korina"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORINA_EXECUTABLE), korina));

    const TRun batch =
        RunProgram(korina, {"export", "-q", "photo.jpg", "logo.bmp"}, dir.path(), WithoutDisplay());
    EXPECT_EQ(batch.status, 1);
    EXPECT_TRUE(Exists("photo.html"));
    EXPECT_FALSE(Exists("logo.html"));
    EXPECT_EQ(batch.err.rfind("logo.bmp: the window library could not be loaded: ", 0), 0u) << batch.err;
    EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 1) << batch.err;

    QProcessEnvironment offscreen = WithoutDisplay();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const TRun window = RunProgram(korina, {}, dir.path(), offscreen);
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.err.rfind("korina: the window library could not be loaded: ", 0), 0u) << window.err;
}

// A library left from another build (an older install beside a newer
// program) is refused before anything of it is called: the pictures that
// need it fail with the reason, the window does not start, nothing crashes.
TEST_F(WindowLibraryTest, ALibraryFromAnotherBuildIsRefusedWithItsReason)
{
    const QString other = QStringLiteral(KORINA_OTHER_WINDOW_LIBRARY);
    const QString korina = dir.filePath(QStringLiteral("bin/korina"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORINA_EXECUTABLE), korina));
    ASSERT_TRUE(QFile::copy(other, dir.filePath(QStringLiteral("bin/") + QFileInfo(other).fileName())));
    const std::string reason = " is from another build (version ";

    const TRun batch =
        RunProgram(korina, {"export", "-q", "photo.jpg", "logo.bmp"}, dir.path(), WithoutDisplay());
    EXPECT_EQ(batch.status, 1);
    EXPECT_TRUE(Exists("photo.html"));
    EXPECT_FALSE(Exists("logo.html"));
    EXPECT_EQ(batch.err.rfind("logo.bmp: the window library ", 0), 0u) << batch.err;
    EXPECT_NE(batch.err.find(reason), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find(", build another build; this program: version "), std::string::npos)
        << batch.err;
    EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 1) << batch.err;

    QProcessEnvironment offscreen = WithoutDisplay();
    offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const TRun window = RunProgram(korina, {QStringLiteral("photo.jpg")}, dir.path(), offscreen);
    EXPECT_EQ(window.status, 1);
    EXPECT_EQ(window.err.rfind("korina: the window library ", 0), 0u) << window.err;
    EXPECT_NE(window.err.find(reason), std::string::npos) << window.err;
}

TEST_F(WindowLibraryTest, TheWindowStartsFromTheLibraryAndStaysUp)
{
    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral(KORINA_EXECUTABLE), {QStringLiteral("photo.jpg")});
    ASSERT_TRUE(process.waitForStarted());
    // A window that failed to start would have ended by now.
    EXPECT_FALSE(process.waitForFinished(3000)) << process.readAllStandardError().toStdString();
    process.kill();
    process.waitForFinished();
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_NE(err.find("libkorina_window"), std::string::npos);
    EXPECT_NE(err.find("libQt6Widgets"), std::string::npos);
}

}  // namespace
