// What the window remembers between runs: the settings file read and
// written, its bad forms, the places restored on the screens present, and
// the page's own values that are never remembered.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "WindowTest.h"
#include "app/MainWindow.h"
#include "app/PreviewWindow.h"
#include "app/Program.h"
#include "app/WindowSettings.h"
#include "platform/ColorDialog.h"
#include "platform/ComboBox.h"
#include "platform/FileDialog.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"

namespace {

// Checks the settings functions on files in a temporary folder, the placing rule on plain
// rectangles, and then the form and the whole program with real windows. The fixture's tests put a
// file in place, either as raw bytes or through WriteWindowSettings, and compare what
// ReadWindowSettings makes of it with an expected TWindowSettings. The later tests carry values
// from one form or program to a second one, first through a TWindowSettings in memory and then
// through the file on disk.
class WindowSettingsTest : public ::testing::Test {
protected:
    QString FilePath() const { return dir.filePath(QStringLiteral("korina.conf")); }
    // Bypasses QSettings, so forms it would not produce itself can reach the reader. The file is
    // closed on return, which puts the bytes on disk before a Read. A failed ASSERT here leaves
    // only this helper, not the test that called it.
    void WriteBytes(const QByteArray& bytes)
    {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TWindowSettings Read()
    {
        QSettings file(FilePath(), QSettings::IniFormat);
        return ReadWindowSettings(file);
    }

    QTemporaryDir dir;
};

TEST_F(WindowSettingsTest, RoundTripKeepsEveryValue)
{
    // Folders that exist, because a saved folder that does not exist is read back as the default,
    // as the out-of-range row of the next test shows.
    QTemporaryDir loads, saves;
    TWindowSettings settings;
    // The four numbers of each rectangle differ, so two swapped keys would show up in the
    // comparison.
    settings.windowBounds = QRect(30, 40, 900, 700);
    settings.windowMaximized = true;
    settings.previewBounds = QRect(950, 40, 400, 500);
    settings.previewOpen = true;
    settings.loadFolder = loads.path();
    settings.saveFolder = saves.path();
    settings.openAfterSave = true;
    for (double zoom : {TWindowSettings::FitZoomSetting, 1.0 / 16, 0.5, 1.0, 8.0}) {
        settings.zoom = zoom;
        {
            // The block ends this QSettings before Read opens the file; its destructor writes out
            // any pending changes.
            QSettings file(FilePath(), QSettings::IniFormat);
            WriteWindowSettings(file, settings);
        }
        EXPECT_EQ(Read(), settings) << zoom;
    }
}

// Every bad form of the file gives the start values, quietly.
TEST_F(WindowSettingsTest, BadFilesAndValuesGiveTheDefaults)
{
    // A fixed seed gives the same 4096 bytes on every run, so a failing row can be repeated.
    std::mt19937 random(18);
    QByteArray noise(4096, '\0');
    for (char& byte : noise)
        byte = char(random());
    // One bad number drops its whole rectangle: in the row of large numbers only left exceeds a
    // 32-bit int, yet the valid top, width and height must not survive either.
    const struct {
        const char* name;
        QByteArray bytes;     // empty: no file
        bool folder = false;  // a folder where the file should be
    } cases[] = {
        {"missing", {}},
        {"unreadable: a folder in its place", {}, true},
        {"random bytes", noise},
        {"random bytes under the right group", "[window]\nleft=" + noise},
        {"values out of range",
         "[window]\nleft=10\ntop=10\nwidth=-5\nheight=300\nmaximized=yes\n"
         "[preview]\nleft=1\ntop=1\nwidth=0\nheight=10\nopen=1\n"
         "[folders]\nload=relative/folder\nsave=/no/such/folder/anywhere\n"
         "[view]\nzoom=3\n[page]\nopenAfterSave=TRUE\n"},
        {"a zoom that is no level", "[view]\nzoom=0.3\n"},
        {"numbers too large", "[window]\nleft=99999999999\ntop=0\nwidth=800\nheight=600\n"},
        {"lists and binary values",
         "[window]\nleft=1,2\ntop=@ByteArray(x)\nwidth=800\nheight=600\n"
         "[view]\nzoom=@Variant(\\0\\0\\0\\x6@\\0\\0\\0\\0\\0\\0\\0)\n"},
    };
    for (const auto& c : cases) {
        // QFile::remove does not delete a folder, so the one made by the second row needs
        // removeRecursively before the third row can write a file under the same name.
        QFile::remove(FilePath());
        QDir(FilePath()).removeRecursively();
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(FilePath()));
        else if (!c.bytes.isEmpty())
            WriteBytes(c.bytes);
        // Compares the whole struct, so a single field taken from a bad file fails its row.
        EXPECT_EQ(Read(), TWindowSettings()) << c.name;
    }
}

TEST_F(WindowSettingsTest, AReadOnlyFileIsReadAndLeftAsItWas)
{
    WriteBytes("[view]\nzoom=2\n");
    // The folder keeps its execute bit below, since without it the file inside could not be opened
    // even for reading.
    ASSERT_TRUE(QFile::setPermissions(FilePath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Read-only also for the owner: the folder refuses new files too.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_EQ(Read().zoom, 2.0);
    {
        QSettings file(FilePath(), QSettings::IniFormat);
        TWindowSettings settings;
        settings.zoom = 0.25;
        WriteWindowSettings(file, settings);
    }
    // Gives the folder its write permission back, without which the temporary folder could not
    // delete its contents at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Root may write anyway; the file is then a whole settings file.
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes == "[view]\nzoom=2\n" || Read().zoom == 0.25) << bytes.toStdString();
}

// The file is read and written only as a regular file (a link to one
// followed), and read only up to its size limit; anything else gives the
// defaults at once and is left as it is.
TEST_F(WindowSettingsTest, OnlyARegularFileWithinItsLimitIsReadAndReplaced)
{
    TWindowSettings saved;
    saved.zoom = 0.25;
    saved.openAfterSave = true;
    const QByteArray valid = "[view]\nzoom=2\n";
    const auto lines = [](qint64 size) {
        QByteArray bytes = "[view]\n";
        while (bytes.size() + 7 <= size)
            bytes += "zoom=2\n";
        return bytes.leftJustified(size, '\n');
    };
    const std::string fifo = dir.filePath(QStringLiteral("fifo")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string target = dir.filePath(QStringLiteral("target.conf")).toStdString();
    const struct {
        const char* name;
        QByteArray bytes;    // the file's; with a link, its target's
        const char* linkTo;  // the settings file is a link to this, in the folder
        bool read;           // its zoom 2 is read
        bool replaced;       // the save reaches the file (or the link's target)
    } cases[] = {
        {"a regular file", valid, nullptr, true, true},
        {"at the limit", lines(MaxSettingsFileBytes), nullptr, true, true},
        {"one byte past the limit", lines(MaxSettingsFileBytes + 1), nullptr, false, true},
        {"a link to a regular file", valid, "target.conf", true, true},
        {"a link to a FIFO", {}, "fifo", false, false},
        {"a missing link target", {}, "made.conf", false, true},
    };
    for (const auto& c : cases) {
        QFile::remove(FilePath());
        QFile::remove(QString::fromStdString(target));
        if (c.linkTo) {
            ASSERT_EQ(::symlink(c.linkTo, FilePath().toLocal8Bit().constData()), 0) << c.name;
            if (!c.bytes.isEmpty()) {
                QFile file(QString::fromStdString(target));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(c.bytes);
            }
        } else {
            WriteBytes(c.bytes);
        }
        const TWindowSettings read = LoadWindowSettings(FilePath());
        EXPECT_EQ(read.zoom, c.read ? std::optional<double>(2.0) : std::nullopt) << c.name;
        SaveWindowSettings(FilePath(), saved);
        EXPECT_EQ(LoadWindowSettings(FilePath()) == saved, c.replaced) << c.name;
        struct stat st {};
        ASSERT_EQ(::lstat(FilePath().toLocal8Bit().constData(), &st), 0) << c.name;
        EXPECT_EQ(S_ISLNK(st.st_mode), c.linkTo != nullptr) << c.name;
    }
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("made.conf"))));

    // The FIFO itself, and a private copy of /dev/null's node for root.
    QFile::remove(FilePath());
    ASSERT_EQ(::mkfifo(FilePath().toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(LoadWindowSettings(FilePath()), TWindowSettings());
    SaveWindowSettings(FilePath(), saved);
    ASSERT_EQ(::lstat(FilePath().toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    const std::string node = dir.filePath(QStringLiteral("null")).toStdString();
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        QFile::remove(FilePath());
        ASSERT_EQ(::symlink("null", FilePath().toLocal8Bit().constData()), 0);
        EXPECT_EQ(LoadWindowSettings(FilePath()), TWindowSettings());
        SaveWindowSettings(FilePath(), saved);
        ASSERT_EQ(::stat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (::geteuid() == 0 ? QStringList{"fifo", "korina.conf", "made.conf", "null"}
                          : QStringList{"fifo", "korina.conf", "made.conf"}));
}

TEST(WindowPlaceTest, AWindowGoesBackOnlyOntoAScreenPresentElseItIsCentred)
{
    const QRect primary(0, 0, 1920, 1050);
    const QRect right(1920, 0, 1280, 1024);
    // A centred place is half the room left over: (1920 - 800) / 2 = 560 and (1050 - 600) / 2 =
    // 225. Overlapping a screen is not enough to keep a place: the window at top -300 still
    // reaches down to 300, but is centred. A window larger than the screen is cut to the screen's
    // size, here 1920 x 1050 at (0, 0).
    const struct {
        const char* name;
        QRect saved;
        QList<QRect> screens;
        QRect placed;
    } cases[] = {
        {"on the screen", {100, 80, 800, 600}, {primary}, {100, 80, 800, 600}},
        {"on the second screen", {2000, 100, 800, 600}, {primary, right}, {2000, 100, 800, 600}},
        {"the second screen is gone", {2000, 100, 800, 600}, {primary}, {560, 225, 800, 600}},
        {"title bar above the screen", {100, -300, 800, 600}, {primary}, {560, 225, 800, 600}},
        {"larger than the screen", {5000, 0, 3000, 2000}, {primary}, {0, 0, 1920, 1050}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnScreens(c.saved, c.screens, primary), c.placed) << c.name;
}

// The preview's first place: beside the window where there is room, else
// at the screen's left edge over the picture, always wholly on the screen
// that holds the window (a 1920 x 1080 screen at scale 1 and at scale 2,
// where it is 960 x 540 of the window's pixels).
TEST(WindowPlaceTest, ThePreviewOpensBesideTheWindowWhereThereIsRoomAndAlwaysOnItsScreen)
{
    const QRect full(0, 0, 1920, 1050), halved(0, 0, 960, 540), second(1920, 0, 1280, 1024);
    const QSize preview(362, 405);
    const struct {
        const char* name;
        QRect owner;
        QSize size;
        QRect screen;
        QRect placed;
    } cases[] = {
        {"room on the right", {126, 72, 570, 430}, preview, full, {704, 72, 362, 405}},
        {"room on the left only", {1300, 100, 570, 430}, preview, full, {930, 100, 362, 405}},
        {"maximised", full, preview, full, {0, 0, 362, 405}},
        {"maximised at scale 2", halved, preview, halved, {0, 0, 362, 405}},
        {"no room at scale 2", {126, 72, 570, 430}, preview, halved, {0, 72, 362, 405}},
        {"low on the screen", {100, 900, 570, 150}, preview, full, {678, 645, 362, 405}},
        {"taller than the screen", {126, 72, 570, 430}, {362, 800}, halved, {0, 0, 362, 540}},
        {"on the second screen", {2000, 100, 570, 430}, preview, second, {2578, 100, 362, 405}},
        {"at the second screen's right edge", {2600, 100, 570, 430}, preview, second, {2230, 100, 362, 405}},
    };
    for (const auto& c : cases) {
        const QRect placed = PlaceBeside(c.owner, c.size, c.screen, 8);
        EXPECT_EQ(placed, c.placed) << c.name;
        EXPECT_TRUE(c.screen.contains(placed)) << c.name;
    }
}

// The window's own side: what it remembers and takes, and what it never does.
TEST(WindowRememberedTest, TheWindowTakesWhatItRememberedButNeverThePagesValues)
{
    QTemporaryDir loads, saves;
    TWindowSettings remembered;
    {
        TForm1 form;
        window_test::ShowActive(&form);
        form.resize(800, 600);
        form.ZoomBox->setCurrentIndex(4);  // 1/2
        form.OpenAfterSaveBox->setChecked(true);
        // The load folder is expected to come from the path of the chosen file, while the save
        // folder comes from the dialog's InitialDir.
        form.OpenDialog1->FileName = loads.filePath(QStringLiteral("photo.jpg")).toStdString();
        form.SaveDialog1->InitialDir = saves.path().toStdString();
        form.PreviewButtonClick(&form);
        form.Preview->setGeometry(600, 100, 300, 400);
        // The page's values are set too, and must not come back.
        form.SpinEdit1->SetValue(50);
        form.PixelsPerCellEdit->SetValue(4);
        form.edit1->SetText(QStringLiteral("★"));
        form.Edit2->setText(QStringLiteral("夕日"));
        form.Shape2->SetBrushColor(clRed);
        form.SquareCellsBox->setChecked(true);
        // Taken while the preview is still open, as previewOpen is expected to be true.
        remembered = form.RememberedSettings();
        form.Preview->close();
    }
    EXPECT_EQ(remembered.windowBounds->size(), QSize(800, 600));
    EXPECT_FALSE(remembered.windowMaximized);
    EXPECT_EQ(remembered.previewBounds, QRect(600, 100, 300, 400));
    EXPECT_TRUE(remembered.previewOpen);
    EXPECT_EQ(remembered.loadFolder, loads.path());
    EXPECT_EQ(remembered.saveFolder, saves.path());
    EXPECT_EQ(remembered.zoom, 0.5);
    EXPECT_TRUE(remembered.openAfterSave);

    TForm1 form;
    // Applied before the window is shown, so the size and zoom checked below must survive the
    // showing.
    form.ApplySettings(remembered);
    window_test::ShowActive(&form);
    EXPECT_EQ(form.size(), QSize(800, 600));
    EXPECT_EQ(form.Zoom(), 0.5);
    EXPECT_EQ(form.ZoomBox->currentText(), QStringLiteral("1/2"));
    EXPECT_TRUE(form.OpenAfterSaveBox->isChecked());
    EXPECT_EQ(form.OpenDialog1->InitialDir, loads.path().toStdString());
    EXPECT_EQ(form.SaveDialog1->InitialDir, saves.path().toStdString());
    form.PreviewButtonClick(&form);
    EXPECT_EQ(form.Preview->geometry(), QRect(600, 100, 300, 400));
    form.Preview->close();
    // From here on, the start values: nothing set on the first form's page may appear.
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("32"));
    EXPECT_EQ(form.PixelsPerCellEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(form.edit1->Text(), QStringLiteral("●"));
    EXPECT_EQ(form.Edit2->text(), QString());
    EXPECT_EQ(form.Shape2->BrushColor(), clWhite);
    EXPECT_FALSE(form.SquareCellsBox->isChecked());
    EXPECT_EQ(QPoint(form.FrameOriginX(), form.FrameOriginY()), QPoint(48, 24));

    // 画面に合わせる comes back as such.
    remembered.zoom = TWindowSettings::FitZoomSetting;
    // Never shown: fitting must already be on once the settings are applied.
    TForm1 fitted;
    fitted.ApplySettings(remembered);
    EXPECT_EQ(fitted.ZoomBox->currentIndex(), 0);
    EXPECT_TRUE(fitted.ScrollBox1->Fitting());
}

// A run that ended maximised saved the normal size under the maximised
// one (the client size at the start size, smaller than the outer start
// size by the frame): un-maximised, the window takes that size, and saves
// it again; a close while still maximised saves it too.
TEST(WindowRememberedTest, AfterAMaximisedRunUnMaximisingGivesTheSavedSize)
{
    // The client size at the start size, under the test's frame.
    QSize start;
    {
        TForm1 first;
        window_test::ShowActive(&first);
        start = first.size();
    }
    ASSERT_LT(start.height(), 460);
    const QRect saved(QPoint(150, 100), start);
    TWindowSettings remembered;
    remembered.windowBounds = saved;
    remembered.windowMaximized = true;
    TForm1 form;
    form.ApplySettings(remembered);
    window_test::ShowActive(&form);
    ASSERT_TRUE(form.isMaximized());
    EXPECT_EQ(form.RememberedSettings().windowBounds, saved);
    EXPECT_TRUE(form.RememberedSettings().windowMaximized);
    form.showNormal();
    QCoreApplication::processEvents();
    ASSERT_FALSE(form.isMaximized());
    EXPECT_EQ(form.size(), start);
    EXPECT_EQ(form.RememberedSettings().windowBounds->size(), start);
    EXPECT_FALSE(form.RememberedSettings().windowMaximized);
}

// The program reads its file from the run's own settings folder (never the
// user's), starts at the start values from a damaged one without a box, and
// writes what it remembers as the window closes.
TEST(WindowRememberedTest, TheProgramStartsFromADamagedFileQuietlyAndRemembersAtTheClose)
{
    const QString file = WindowSettingsFile();
    ASSERT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/')))
        << file.toStdString();
    ASSERT_FALSE(qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("\x00\xff[view\nzoom=\x01\x02", 16));
    }
    window_test::TInteraction ui;
    auto& app = static_cast<TQtApplication&>(*qApp);
    const std::string previousTitle = Application().Title();
    QRect bounds;
    {
        TProgram program(app, "/usr/bin/korina");
        TForm1& form = program.Form();
        EXPECT_EQ(form.Zoom(), 1.0);
        // The start bounds, as a window that read no settings has them.
        EXPECT_EQ(form.frameGeometry(), TForm1().frameGeometry());
        EXPECT_FALSE(form.Preview->isVisible());
        form.ZoomBox->setCurrentIndex(0);
        form.OpenAfterSaveBox->setChecked(true);
        bounds = form.geometry();
        form.close();
    }
    {
        QSettings written(file, QSettings::IniFormat);
        const TWindowSettings settings = ReadWindowSettings(written);
        EXPECT_EQ(settings.zoom, TWindowSettings::FitZoomSetting);
        EXPECT_TRUE(settings.openAfterSave);
        EXPECT_EQ(settings.windowBounds, bounds);
    }
    {
        TProgram program(app, "/usr/bin/korina");
        EXPECT_TRUE(program.Form().ScrollBox1->Fitting());
        EXPECT_TRUE(program.Form().OpenAfterSaveBox->isChecked());
    }
    // A FIFO in the file's place: the window starts at the start values at
    // once (it waited for a writer that never came) and leaves it a FIFO.
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(file.toLocal8Bit().constData(), 0600), 0);
    {
        TProgram program(app, "/usr/bin/korina");
        EXPECT_EQ(program.Form().Zoom(), 1.0);
        program.Form().close();
    }
    struct stat st {};
    ASSERT_EQ(::lstat(file.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    QFile::remove(file);
    Application().SetTitle(previousTitle);
    EXPECT_TRUE(ui.reports.empty());
    EXPECT_EQ(ui.dialogs, 0);
}

}  // namespace
