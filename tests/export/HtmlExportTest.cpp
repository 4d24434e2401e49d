/*
 * Drives the export of a text-art page from the reading of the pixels to the bytes on disk. The
 * first tests go through ExportHtmlPage with a fake save dialog and a logged progress bar; the
 * later ones call WritePageFile or WritePageInPlace directly. They separate two ways of writing: a
 * temporary file that replaces the old page under a new inode, and a write into the existing file
 * that keeps its inode. Faults come from size limits, permissions, replaced system calls and
 * killed child processes. After each fault the tests look at the file's contents and often at the
 * whole folder listing, so that a leftover file shows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <linux/fs.h>
#include <sched.h>
#include <string>
#include <thread>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "export/HtmlExport.h"
#include "export/PageFile.h"
#include "engine/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/ProgressBar.h"

namespace {

const std::string G = "\x81\x9C";  // "●" in code page 932

// Stands in for the user at the save dialog. Execute counts its calls and runs onExecute before it
// answers, so a test can look at the state at the moment the dialog opens. The name is returned
// whatever the answer was, which lets a test cancel with a real name set.
class FakeSaveDialog : public ISaveDialog {
public:
    bool accept = true;
    std::string name;
    int executions = 0;
    std::function<void()> onExecute;

    bool Execute() override
    {
        ++executions;
        if (onExecute)
            onExecute();
        return accept;
    }
    std::string FileName() const override { return name; }
};

using Triple = std::tuple<int, int, int>;  // min, max, position

// Gives each test its own empty folder, a progress bar and a dialog that accepts by default. The
// folder goes with the fixture, so a test that takes permissions away must give them back before
// it ends.
class HtmlExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each Changed signal is kept as a triple, in order, so a test can check the intermediate
        // states of the bar and not just the last one.
        QObject::connect(&bar, &TProgressBar::Changed,
                         [this](int min, int max, int position) { barLog.emplace_back(min, max, position); });
    }

    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    // Hidden and System are needed here: a temporary file starts with a dot, and FIFOs, sockets,
    // devices and links that lead nowhere are listed only as system entries. The names come back
    // sorted, which the comparisons rely on.
    QStringList Entries() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static std::string Contents(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
        return f.readAll().toStdString();
    }
    // Opening with WriteOnly empties an existing file but keeps its inode. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    static void Put(const std::string& path, const std::string& bytes)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
    // A frame of 2 gives three entries in Lines, one more than the frame side. Tests that spell
    // the page out therefore add Lines[0] to Lines[2] between Header and Footer.
    static TTextArtPage SmallPage()
    {
        return BuildTextArtPage([](int32_t, int32_t) { return clRed; }, 0, 0, 2, G, "", clWhite);
    }

    QTemporaryDir dir;
    TProgressBar bar;
    std::vector<Triple> barLog;
    FakeSaveDialog dialog;
};

// Makes every write past `bytes` fail with EFBIG, which no file permission
// does for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal must be ignored before the limit drops: by default SIGXFSZ ends the process,
        // and only when it is ignored does write return EFBIG.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without any privilege. The limit holds for the whole process, not just
        // for this thread.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the signal handler second, so no write can meet the limit
        // with the default handler in place.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// Makes this thread meet file permissions as an ordinary user does, also
// when it runs as root: root's file-system user becomes nobody (which drops
// its right to write anywhere) until the object goes. For anyone else it
// changes nothing.
class OrdinaryUser {
public:
    static constexpr uid_t kNobody = 65534;
    // setfsuid and setfsgid report no error, so a test must find out by trying whether the right
    // to write is really gone.
    OrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        dropped_ = true;
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
    }
    ~OrdinaryUser()
    {
        if (!dropped_)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
    }
    // Gives what root made to nobody, so that the ordinary user owns it.
    static bool Own(const std::string& path)
    {
        // For anyone but root this is true without doing anything, since that user already owns
        // the files the test made.
        return ::geteuid() != 0 || ::chown(path.c_str(), kNobody, kNobody) == 0;
    }

private:
    bool dropped_ = false;
};

// Follows links, so for a link it gives the inode of the target, and -1 when nothing is there. Two
// equal values mean the file was written in place, two different ones that it was replaced.
int64_t Inode(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_ino) : -1;
}

}  // namespace

TEST_F(HtmlExport, StartValuesOfTheWindowGiveThisExactFile)
{
    // The image view before any picture: a white 256 x 256 bitmap.
    TBitmap bitmap;
    bitmap.SetSize(256, 256, clWhite);
    dialog.name = Path("page");  // no extension is added
    ExportHtmlPage(
        TExportInputs{0, 0, 32, G, "", clWhite}, [&](int32_t x, int32_t y) { return bitmap.Pixel(x, y); },
        bar, dialog);

    // All 1024 cells are white, so a single colour tag opens before the first row and closes after
    // the last. The line breaks inside the picture do not end a run of one colour.
    std::string expected =
        "<HTML>\r\n"
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
        "<TITLE></TITLE>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n<CENTER>\r\n<FONT SIZE=\"1\">\r\n"
        "<font color=\"#FFFFFF\">";
    for (int row = 0; row < 32; ++row) {
        for (int cell = 0; cell < 32; ++cell)
            expected += "\x81\x9C";
        expected += "<BR>\r\n";
    }
    expected += "</font></FONT></CENTER></BODY></HTML>\r\n";
    EXPECT_EQ(Contents(Path("page")), expected);
    EXPECT_EQ(Entries(), QStringList{"page"});
    EXPECT_EQ(dialog.executions, 1);
}

TEST_F(HtmlExport, SquareCellsReachTheFileAsTheStyleLineOnly)
{
    const TReadPixel read = [](int32_t x, int32_t y) { return (x + y) % 2 ? clRed : clBlack; };
    // The reader is a function and not a bitmap, so a frame that starts at row -1 is as good as
    // any other here.
    TExportInputs inputs{3, -1, 33, G, "\x91\xE8", TColor::FromRgb(1, 2, 3)};
    dialog.name = Path("plain.htm");
    ExportHtmlPage(inputs, read, bar, dialog);
    inputs.square = true;
    dialog.name = Path("square.htm");
    ExportHtmlPage(inputs, read, bar, dialog);

    const std::string plain = Contents(Path("plain.htm"));
    const std::string square = Contents(Path("square.htm"));
    const std::string charsetEnd = "charset=Shift_JIS\">\r\n";
    ASSERT_NE(plain.find(charsetEnd), std::string::npos);
    // The style must stand directly after the charset line. Comparing the whole file shows that it
    // appears once and that no other byte differs.
    const size_t afterCharset = plain.find(charsetEnd) + charsetEnd.size();
    EXPECT_EQ(square,
              plain.substr(0, afterCharset) + std::string(kSquareCellsStyle) + plain.substr(afterCharset));
}

TEST_F(HtmlExport, FrameOverTheEdgeOfTheBlankPictureGivesBlackCells)
{
    TBitmap bitmap;
    bitmap.SetSize(256, 256, clWhite);
    dialog.name = Path("edge.html");
    // The bitmap ends at 255, so in the first row x = 254 and 255 are white and x = 256 is black;
    // rows 256 and 257 are black throughout.
    ExportHtmlPage(
        TExportInputs{254, 255, 3, G, "", clWhite}, [&](int32_t x, int32_t y) { return bitmap.Pixel(x, y); },
        bar, dialog);
    // 151 is the length of the head with an empty title, up to and including the line with FONT
    // SIZE. The rest starts with the first colour tag.
    const std::string body = Contents(Path("edge.html")).substr(151);
    EXPECT_EQ(body, "<font color=\"#FFFFFF\">" + G + G + "</font><font color=\"#000000\">" + G + "<BR>\r\n" +
                        G + G + G + "<BR>\r\n" + G + G + G +
                        "<BR>\r\n</font></FONT></CENTER></BODY></HTML>\r\n");
}

TEST_F(HtmlExport, BarFollowsTheRowsAndIsBackAtZeroWhenTheDialogOpens)
{
    // Starting from 5..200, the first change shows Max N while Min is still
    // 5: Max is set before Min.
    bar.SetMin(5);
    bar.SetMax(200);
    bar.SetPosition(150);
    // The three setters above are logged too, so the log is emptied to leave only what the export
    // does.
    barLog.clear();

    std::vector<int32_t> positionsDuringRead;
    int barAtDialog = -1;
    dialog.onExecute = [&] { barAtDialog = bar.Position(); };
    dialog.accept = false;
    ExportHtmlPage(
        TExportInputs{0, 0, 4, G, "", clWhite},
        [&](int32_t x, int32_t) {
            // The frame starts at x = 0, so this notes the bar once at the start of each row.
            if (x == 0)
                positionsDuringRead.push_back(bar.Position());
            return clBlack;
        },
        bar, dialog);

    // Each setter pulls the position into range: Max 4 takes 150 down to Min 5, then Min 0 takes
    // it to 4. After each row the position is set to that row's index, and setting the same value
    // again is still reported, hence {0, 4, 0} twice in a row.
    EXPECT_EQ(barLog, (std::vector<Triple>{
                          {5, 4, 5},  // Max N while Min is still 5
                          {0, 4, 4},  // Min 0
                          {0, 4, 0},  // Position 0
                          {0, 4, 0},
                          {0, 4, 1},
                          {0, 4, 2},
                          {0, 4, 3},  // rows done
                          {0, 4, 0},  // reset before the dialog
                      }));
    // Row 1 is still read at position 0, because a row's index is set only after the row has been
    // read.
    EXPECT_EQ(positionsDuringRead, (std::vector<int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(barAtDialog, 0);
}

TEST_F(HtmlExport, CancelWritesNothingAndChangesNothing)
{
    Put(Path("old.htm"), "old content");
    dialog.accept = false;
    // The dialog returns the name of the old file even though it is cancelled, so an export that
    // ignored the answer would overwrite it and be noticed.
    dialog.name = Path("old.htm");
    ExportHtmlPage(
        TExportInputs{0, 0, 32, G, "t", clWhite}, [](int32_t, int32_t) { return clRed; }, bar, dialog);
    EXPECT_EQ(dialog.executions, 1);
    EXPECT_EQ(Contents(Path("old.htm")), "old content");
    EXPECT_EQ(Entries(), QStringList{"old.htm"});
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.Max(), 32);
}

TEST_F(HtmlExport, PictureThatIsNoBitmapStopsBeforeTheDialog)
{
    dialog.name = Path("page.htm");
    try {
        // The error comes from the first pixel read. By then the bar already has its range of 40,
        // but no row is done, so the position is still 0.
        ExportHtmlPage(
            TExportInputs{0, 0, 40, G, "", clWhite},
            [](int32_t, int32_t) -> TColor { throw EInvalidGraphicOperation::NoBitmap(); }, bar, dialog);
        ADD_FAILURE() << "no error";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), Messages::NoBitmap);
    }
    EXPECT_EQ(dialog.executions, 0);
    EXPECT_EQ(bar.Max(), 40);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(HtmlExport, ExistingFileIsReplacedWithoutAQuestion)
{
    // The old content is much longer than the new page, so any part of it that stayed behind would
    // break the comparison below.
    Put(Path("page.htm"), std::string(100000, 'x'));
    dialog.name = Path("page.htm");
    ExportHtmlPage(
        TExportInputs{0, 0, 2, G, "", clWhite}, [](int32_t, int32_t) { return clRed; }, bar, dialog);
    const TTextArtPage page = SmallPage();
    EXPECT_EQ(Contents(Path("page.htm")),
              page.Header + page.Lines[0] + page.Lines[1] + page.Lines[2] + page.Footer);
    EXPECT_EQ(Entries(), QStringList{"page.htm"});
}

TEST_F(HtmlExport, FileThatCannotBeCreatedRaisesAndLeavesNothing)
{
    Put(Path("plain"), "a regular file");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_EQ(::symlink("loop.htm", Path("loop.htm").c_str()), 0);
    // Taken once the folder, the plain file and the link exist, so each case can be compared with
    // the same listing.
    const QStringList before = Entries();
    struct Case {
        const char* name;
    } cases[] = {
        {"missing/page.htm"},  // a folder that does not exist
        {"plain/page.htm"},    // a path through a regular file
        {"folder"},            // an existing folder
        {"loop.htm"},          // a link to itself: left a link
        {""},
    };
    for (const Case& c : cases) {
        // The empty name has to stay empty: Path would put the folder in front of it and test
        // something else.
        dialog.name = c.name[0] ? Path(c.name) : "";
        try {
            ExportHtmlPage(
                TExportInputs{0, 0, 2, G, "", clWhite}, [](int32_t, int32_t) { return clRed; }, bar, dialog);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), FormatMessage(Messages::FCreateError, dialog.name));
        }
        EXPECT_EQ(Entries(), before) << c.name;
        EXPECT_EQ(Contents(Path("plain")), "a regular file");
        EXPECT_TRUE(QDir(dir.filePath("folder")).isEmpty());
    }
}

TEST_F(HtmlExport, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary)
{
    // A small page fails when the buffer is flushed on commit, the largest
    // one already while it is written.
    const TTextArtPage small = SmallPage();
    const TTextArtPage large =
        BuildTextArtPage([](int32_t x, int32_t y) { return TColor::FromRgb(uint8_t(x), uint8_t(y), 7); }, 0,
                         0, 99, G, "", clWhite);
    // With O_TMPFILE, and as on a file system without it.
    for (const auto& [page, named] :
         {std::pair{&small, false}, {&large, false}, {&small, true}, {&large, true}}) {
        // Written again for each case, and before the limit exists, so that only the page meets
        // the limit.
        Put(Path("page.htm"), "previous page");
        const std::string name = Path("page.htm");
        try {
            // 64 bytes is less than the 151 bytes of the header with an empty title, so both pages
            // are cut off. The limit ends with the try block, before the catch block reads any
            // file.
            FileSizeLimit limit(64);
            // The last argument holds a function that is called between the link and the rename,
            // left empty here, and a flag that asks for a named temporary even where O_TMPFILE
            // works.
            WritePageFile(name, *page, {{}, named});
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), FormatMessage(Messages::FileWriteError, name));
        }
        EXPECT_EQ(Contents(name), "previous page");
        EXPECT_EQ(Entries(), QStringList{"page.htm"});
    }
}

TEST_F(HtmlExport, FolderWithoutWritePermissionTakesTheExistingPageInPlace)
{
    // A folder owned by the user without write permission for anyone: no
    // temporary file can be made there. Its files stay writable (or not)
    // by their own permissions.
    const QString lockedPath = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const std::string locked = lockedPath.toStdString();
    const std::string page = locked + "/page.htm";
    const std::string readOnlyPage = locked + "/read-only.htm";
    Put(page, std::string(100000, 'x'));  // longer than the page: nothing of it may stay
    Put(readOnlyPage, "kept");
    // Each path is handed over while the folder can still be changed. Without this step nobody
    // would not own the page and could not write to it in place.
    for (const std::string& path : {locked, page, readOnlyPage})
        ASSERT_TRUE(OrdinaryUser::Own(path)) << path;
    ASSERT_EQ(::chmod(page.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(readOnlyPage.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0711), 0);  // the way in, for nobody too
    // Gives the folder its write permission back on every way out, skips and failed asserts
    // included; otherwise an ordinary user could not remove the temporary folder.
    struct Unlock {
        std::string path;
        ~Unlock() { ::chmod(path.c_str(), 0755); }
    } unlock{locked};

    const TTextArtPage small = SmallPage();
    const std::string smallBytes =
        small.Header + small.Lines[0] + small.Lines[1] + small.Lines[2] + small.Footer;
    const int64_t inode = Inode(page);
    {
        OrdinaryUser user;
        const std::string probe = locked + "/probe";
        // Checks that the folder really refuses a new file. If this worked, the page would be
        // replaced and the test of writing in place would prove nothing.
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            GTEST_SKIP() << "root may write anywhere, and this test cannot take that right away here "
                            "(no permission to change the file-system user)";
        }
        ASSERT_EQ(errno, EACCES);

        // The existing page is written in place: the same file, now the page.
        WritePageFile(page, small);
        EXPECT_EQ(Contents(page), smallBytes);
        EXPECT_EQ(Inode(page), inode);

        // A write that fails part of the way is reported as everywhere else.
        try {
            // The file can be opened for writing, so the failure comes during the write and must
            // carry the write message, not the one for creating a file.
            FileSizeLimit limit(64);
            WritePageFile(page, small);
            ADD_FAILURE() << "no error";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), FormatMessage(Messages::FileWriteError, page));
        }

        // What cannot be written in place is refused as before.
        for (const std::string& name : {locked + "/new.htm", readOnlyPage}) {
            try {
                WritePageFile(name, small);
                ADD_FAILURE() << name << ": no error";
            } catch (const EFCreateError& e) {
                EXPECT_EQ(e.Message(), FormatMessage(Messages::FCreateError, name));
            }
        }
    }
    EXPECT_EQ(Contents(readOnlyPage), "kept");
    EXPECT_EQ(QDir(lockedPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"page.htm", "read-only.htm"}));

    // Where the folder takes a temporary file the page replaces the old file
    // as a whole: a new file under the old name.
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    {
        OrdinaryUser user;
        WritePageFile(page, small);
    }
    EXPECT_EQ(Contents(page), smallBytes);
    // The new file is made while the old one still exists, so it cannot receive the same inode
    // number by reuse.
    EXPECT_NE(Inode(page), inode);
}

// Only these two errors speak of the folder alone, and an existing file in it may still be
// writable. On a read-only file system (EROFS), for instance, a write in place would fail as well.
TEST(PageFileTest, FoldersThatRefuseNewFilesAreTheUnwritableAndTheImmutable)
{
    const struct {
        int error;
        bool refuses;
    } cases[] = {
        {EACCES, true},  // no write permission on the folder
        {EPERM, true},   // an immutable folder
        {ENOENT, false}, {ENOTDIR, false}, {EISDIR, false}, {ENOSPC, false}, {EROFS, false}, {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderRefusesNewFiles(c.error), c.refuses) << c.error;
}

TEST_F(HtmlExport, AWriteInPlaceThatFailsPutsTheOldPageBackByteForByte)
{
    const TTextArtPage small = SmallPage();
    const TTextArtPage large =
        BuildTextArtPage([](int32_t x, int32_t y) { return TColor::FromRgb(uint8_t(x), uint8_t(y), 7); }, 0,
                         0, 99, G, "", clWhite);
    const auto bytesOf = [](const TTextArtPage& page) {
        std::string bytes = page.Header;
        for (const std::string& line : page.Lines)
            bytes += line;
        return bytes + page.Footer;
    };
    std::string longer(400000, 'x');  // longer than either page: its tail must come back too
    // Scatters letters at every 97th byte, starting with a at 0, t at 97 and m at 194, so that
    // bytes put back at a wrong offset differ from the original.
    for (size_t i = 0; i < longer.size(); i += 97)
        longer[i] = char('a' + i % 26);
    const std::string shorter = "previous page";
    const std::string name = Path("page.htm");

    // WriteError fails part of the way, NothingWritten returns 0 bytes without an error, and
    // ReserveFails refuses the space before the page is written.
    enum class TFault { None, WriteError, NothingWritten, ReserveFails };
    const struct {
        const TTextArtPage* page;
        const std::string* old;
        TFault fault;
        int failingWrite;  // 1: the header; the page's writes are 1 + lines + 1
        const char* what;
    } cases[] = {
        {&small, &shorter, TFault::None, 0, "no fault: the page"},
        {&small, &longer, TFault::None, 0, "no fault: a longer old file is cut to the page"},
        {&large, &shorter, TFault::WriteError, 1, "the header"},
        {&large, &shorter, TFault::WriteError, 50, "a line in the middle"},
        {&large, &longer, TFault::WriteError, 50, "a line in the middle, over a longer file"},
        {&large, &longer, TFault::WriteError, 102, "the footer"},
        {&small, &longer, TFault::NothingWritten, 2, "a write that makes no progress"},
        {&large, &shorter, TFault::ReserveFails, 0, "no room for the new page"},
    };
    for (const auto& c : cases) {
        Put(name, *c.old);
        const int64_t inode = Inode(name);
        int writes = 0;
        TInPlaceCalls calls = SystemInPlaceCalls();
        // A copy of the real function, taken before calls.write is replaced. The lambda calls this
        // copy; calling through calls.write would lead back into itself.
        const auto write = calls.write;
        // Passes on only half of each request, but at least one byte so that it always moves
        // forward: 5 bytes go out as 2, 1, 1 and 1. The caller has to continue at the right
        // offset.
        calls.write = [&](int fd, const void* data, size_t size, off_t offset) -> ssize_t {
            // The count matches just once, so a single call fails and later calls work again,
            // including those that put the old page back through this function.
            if (++writes == c.failingWrite) {
                if (c.fault == TFault::NothingWritten)
                    return 0;
                // Part of the bytes reach the file before the error, as on a disk
                // that fills up during a write.
                static_cast<void>(write(fd, data, size / 2, offset));
                // Set after the real write above, which could change errno itself.
                errno = EIO;
                return -1;
            }
            // Short writes everywhere else: each must be carried on.
            return write(fd, data, std::max<size_t>(1, size / 2), offset);
        };
        // The error is the return value, as with posix_fallocate, and not left in errno.
        if (c.fault == TFault::ReserveFails)
            calls.reserve = [](int, off_t, off_t) { return ENOSPC; };
        try {
            WritePageInPlace(name, *c.page, calls);
            EXPECT_EQ(c.fault, TFault::None) << c.what << ": no error";
            EXPECT_EQ(Contents(name), bytesOf(*c.page)) << c.what;
        } catch (const EWriteError& e) {
            EXPECT_NE(c.fault, TFault::None) << c.what;
            EXPECT_EQ(e.Message(), FormatMessage(Messages::FileWriteError, name)) << c.what;
            // Compared with == inside EXPECT_TRUE so that a mismatch does not print up to 400000
            // bytes.
            EXPECT_TRUE(Contents(name) == *c.old) << c.what << ": the old page is not back";
        }
        // Holds for success and failure alike: a write in place must never swap the file for
        // another, not even when it puts the old page back.
        EXPECT_EQ(Inode(name), inode) << c.what;
        EXPECT_EQ(Entries(), QStringList{"page.htm"}) << c.what;
    }
}

TEST_F(HtmlExport, AWriteInPlaceOnAFullFileSystemFailsBeforeTheOldPageChanges)
{
    // A small file system of its own, mounted in a child process with a
    // mount namespace of its own, so that nothing outside sees it.
    const std::string mountPoint = Path("small");
    ASSERT_TRUE(QDir(dir.path()).mkdir("small"));
    // Each of the 9801 cells has its own colour and needs its own tag, so the page is far larger
    // than the 64 KiB mounted below.
    const TTextArtPage large =
        BuildTextArtPage([](int32_t x, int32_t y) { return TColor::FromRgb(uint8_t(x), uint8_t(y), 7); }, 0,
                         0, 99, G, "", clWhite);
    // Exit codes of the child, its only way to report: a failed gtest check in the child would not
    // reach the parent.
    enum : int { Kept = 0, Lost = 1, Written = 2, NoMount = 3, NoFixture = 4 };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit on each path, so it never runs the fixture's destructors, which
    // would delete the folder the parent still uses.
    if (child == 0) {
        // The mounts are made private before the small one is added. With shared propagation it
        // would otherwise show up outside the child's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(NoMount);
        const std::string page = mountPoint + "/page.htm";
        const std::string old = "previous page, which must survive";
        const int fd = ::open(page.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, old.data(), old.size()) != ssize_t(old.size()) || ::close(fd) != 0)
            ::_exit(NoFixture);
        // The rest of the file system is filled.
        const int filler = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        // Ends when write returns an error, which is when no block is left.
        while (::write(filler, block.data(), block.size()) > 0) {}
        ::close(filler);
        // Starts as the bad outcome, so an exception of any other type is also reported as a lost
        // page.
        int outcome = Lost;
        try {
            WritePageInPlace(page, large);
            outcome = Written;
        } catch (const EWriteError&) {
            // One byte more than the old text: if the file has grown, read returns 34 instead of
            // 33 and the page does not count as kept.
            std::string now(old.size() + 1, '\0');
            const int in = ::open(page.c_str(), O_RDONLY);
            const ssize_t n = ::read(in, now.data(), now.size());
            outcome = n == ssize_t(old.size()) && now.compare(0, old.size(), old) == 0 ? Kept : Lost;
        } catch (...) {
        }
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == NoMount)
        GTEST_SKIP() << "no permission to mount a small file system here";
    EXPECT_EQ(WEXITSTATUS(status), Kept) << "1: the old page was changed, 2: the page fit after all";
}

TEST_F(HtmlExport, ImmutableFolderTakesTheExistingPageInPlace)
{
    // An immutable folder refuses new files (EPERM) to root as well; its
    // files stay writable.
    const QString lockedPath = dir.filePath(QStringLiteral("immutable"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("immutable")));
    const std::string locked = lockedPath.toStdString();
    const std::string page = locked + "/page.htm";
    // The page must exist before the flag is set, since afterwards not even root can add a file to
    // the folder.
    Put(page, std::string(100000, 'x'));
    const int folder = ::open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int flags = 0;
    // Reads the flags first and adds a single bit, so the folder's other flags survive. If reading
    // fails, nothing is set.
    if (::ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_IMMUTABLE_FL, ::ioctl(folder, FS_IOC_SETFLAGS, &flags) != 0)) {
        ::close(folder);
        GTEST_SKIP() << "this file system or this process cannot make a folder immutable";
    }
    // Clears the flag again on every way out, since an immutable folder could not be emptied or
    // removed, and then closes the descriptor, which it owns from here on.
    struct Mutable {
        int fd;
        ~Mutable()
        {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
    } unlock{folder};
    // Confirms that the flag has its effect and gives EPERM, a different error from the EACCES of
    // a folder without write permission.
    const int probe = ::open((locked + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_LT(probe, 0);
    ASSERT_EQ(errno, EPERM);

    const TTextArtPage small = SmallPage();
    const int64_t inode = Inode(page);
    WritePageFile(page, small);
    EXPECT_EQ(Contents(page), small.Header + small.Lines[0] + small.Lines[1] + small.Lines[2] + small.Footer);
    EXPECT_EQ(Inode(page), inode);
    try {
        WritePageFile(locked + "/new.htm", small);
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), FormatMessage(Messages::FCreateError, locked + "/new.htm"));
    }
    EXPECT_EQ(QDir(lockedPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"page.htm"});
}

namespace {

std::string BytesOf(const TTextArtPage& page)
{
    std::string bytes = page.Header;
    for (const std::string& line : page.Lines)
        bytes += line;
    return bytes + page.Footer;
}

// Reads until the end or an error. On a pipe or FIFO the end comes only when every writing
// descriptor is closed, so the caller must close its own copy first.
std::string ReadAllFrom(int fd)
{
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(n));
    return bytes;
}

}  // namespace

TEST_F(HtmlExport, ANameThatIsNoRegularFileIsWrittenIntoAndALinkLeadsToItsTarget)
{
    const TTextArtPage small = SmallPage();
    const std::string smallBytes = BytesOf(small);

    // A FIFO takes the page as a reader sees it, and stays a FIFO.
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    // Opening a FIFO waits for the other side, so the reader needs its own thread; in one thread
    // both sides would wait forever.
    std::thread reader([&] {
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        read = ReadAllFrom(fd);
        ::close(fd);
    });
    WritePageFile(fifo, small);
    // The join has to come before the comparison, because the other thread fills the string.
    reader.join();
    EXPECT_EQ(read, smallBytes);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A socket cannot be opened: refused, and left a socket.
    const std::string socketName = Path("socket");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds. The address was zeroed, so the path stays
    // terminated, which copy does not do itself.
    socketName.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_THROW(WritePageFile(socketName, small), EFCreateError);
    ::close(listening);
    ASSERT_EQ(::lstat(socketName.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    // /dev/stdout on a pipe: the page goes down the pipe.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        try {
            WritePageFile("/dev/stdout", small);
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The parent's writing end is closed just above; while it stayed open this read would never
    // see the end. Reading before waitpid also keeps the child from blocking on a full pipe.
    EXPECT_EQ(ReadAllFrom(pipeEnds[0]), smallBytes);
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Links, also through a folder and relative to theirs: the link stays a
    // link, its target is replaced (or made) and nothing else appears.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    Put(Path("target.htm"), "old target");
    // The order of the rows matters: chain.htm leads through sub/up.htm, which the row before
    // creates. The target of dangling.htm does not exist yet, so writing through that link has to
    // make it.
    const struct {
        const char* link;
        const char* to;
        const char* target;
    } links[] = {
        {"link.htm", "target.htm", "target.htm"},
        {"sub/up.htm", "../target.htm", "target.htm"},
        {"chain.htm", "sub/up.htm", "target.htm"},
        {"dangling.htm", "sub/made.htm", "sub/made.htm"},
    };
    for (const auto& l : links) {
        Put(Path("target.htm"), "old target");
        ASSERT_EQ(::symlink(l.to, Path(l.link).c_str()), 0) << l.link;
        // -1 for the dangling link, and the check for a new inode below is then left out.
        const int64_t inode = Inode(Path(l.target));
        WritePageFile(Path(l.link), small);
        // lstat looks at the link itself; stat would follow it and could not tell whether the link
        // had been replaced by a file.
        ASSERT_EQ(::lstat(Path(l.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << l.link;
        EXPECT_EQ(Contents(Path(l.target)), smallBytes) << l.link;
        if (inode >= 0)
            EXPECT_NE(Inode(Path(l.target)), inode) << l.link << ": replaced whole, a new file";
    }
    EXPECT_EQ(Entries(),
              (QStringList{"chain.htm", "dangling.htm", "fifo", "link.htm", "socket", "sub", "target.htm"}));
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"made.htm", "up.htm"}));
}

TEST_F(HtmlExport, ADeviceIsWrittenIntoAndNeverReplaced)
{
    // A private copy of /dev/null's node, which only root may make.
    const std::string node = Path("null");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no permission to make a device node here";
    ASSERT_EQ(::symlink("null", Path("to-null.htm").c_str()), 0);
    // Tried by its own name and through a link. In both cases the node itself is checked for its
    // type and device number, since a replacement would have left a regular file there.
    for (const std::string& name : {node, Path("to-null.htm")}) {
        WritePageFile(name, SmallPage());
        struct stat st {};
        ASSERT_EQ(::stat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << name;
        EXPECT_EQ(st.st_rdev, makedev(1, 3)) << name;
    }
    EXPECT_EQ(Entries(), (QStringList{"null", "to-null.htm"}));
}

TEST_F(HtmlExport, AKilledReplacementLeavesATemporaryThatTheNextWriteRemoves)
{
    const TTextArtPage small = SmallPage();
    const std::string page = Path("page.htm");
    const std::string temporary = TemporaryNameOf(page);
    EXPECT_EQ(temporary, Path(".page.htm.korina-part"));
    // With O_TMPFILE, and as on a file system without it.
    for (const bool named : {false, true}) {
        Put(page, "old page");
        // Killed between the link and the rename, the only moment a name of
        // ours exists (without O_TMPFILE, the last of it).
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                // SIGKILL cannot be caught, so no cleanup runs in the child. Should the function
                // never be called, the child exits normally and the WIFSIGNALED check fails.
                WritePageFile(page, small, {[] { ::raise(SIGKILL); }, named});
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(Contents(page), "old page") << named;
        EXPECT_EQ(Entries(), (QStringList{".page.htm.korina-part", "page.htm"})) << named;

        WritePageFile(page, small, {{}, named});
        EXPECT_EQ(Contents(page), BytesOf(small)) << named;
        EXPECT_EQ(Entries(), QStringList{"page.htm"}) << named;
    }

    // A file of that name that is not a killed writer's (here one with a
    // second link) is left alone, and the page with it.
    Put(temporary, "someone's");
    // The second link raises the link count to 2, and this is what tells the file from one that a
    // killed writer left.
    ASSERT_EQ(::link(temporary.c_str(), Path("kept").c_str()), 0);
    for (const bool named : {false, true}) {
        try {
            WritePageFile(page, SmallPage(), {{}, named});
            ADD_FAILURE() << "no error";
        } catch (const EStreamError& e) {
            // The two ways meet the occupied name at different moments. A named temporary fails
            // when it is created; with O_TMPFILE the page is written first and the name is needed
            // only afterwards, so the write error is reported.
            EXPECT_EQ(e.Message(),
                      FormatMessage(named ? Messages::FCreateError : Messages::FileWriteError, page));
        }
        EXPECT_EQ(Contents(temporary), "someone's");
        EXPECT_EQ(Contents(page), BytesOf(small));
    }
}

TEST_F(HtmlExport, ASecondWriterInPlaceWaitsForTheFirstAndEachPageIsWrittenWhole)
{
    const TTextArtPage small = SmallPage();
    const TTextArtPage large =
        BuildTextArtPage([](int32_t x, int32_t y) { return TColor::FromRgb(uint8_t(x), uint8_t(y), 7); }, 0,
                         0, 99, G, "", clWhite);
    const std::string page = Path("page.htm");
    Put(page, "old page");

    // The first writer stops after its first write until the second is
    // found waiting for the lock.
    std::promise<void> firstWrote;
    std::promise<void> secondWaits;
    TInPlaceCalls first = SystemInPlaceCalls();
    int writes = 0;
    // The capture copies the original function before the assignment replaces it. The real write
    // runs before the pause, so the file is already partly changed while the second writer starts.
    first.write = [&, write = first.write](int fd, const void* data, size_t size, off_t offset) {
        const ssize_t n = write(fd, data, size, offset);
        // Only the first write pauses; a promise can be set once, and setting it again would
        // throw.
        if (++writes == 1) {
            firstWrote.set_value();
            secondWaits.get_future().wait();
        }
        return n;
    };
    TInPlaceCalls second = SystemInPlaceCalls();
    // Called when the second writer finds the lock taken. The first writer goes on only after
    // this, so the test depends on the call being made, and made just once.
    second.waiting = [&] { secondWaits.set_value(); };

    std::thread firstWriter([&] { WritePageInPlace(page, large, first); });
    // The second writer starts only after the first has written, so the order of the two is fixed.
    firstWrote.get_future().wait();
    std::thread secondWriter([&] { WritePageInPlace(page, small, second); });
    firstWriter.join();
    secondWriter.join();
    // The second page is the last and much shorter one, so a tail of the large page or a mix of
    // both would show here.
    EXPECT_EQ(Contents(page), BytesOf(small));
    EXPECT_EQ(Entries(), QStringList{"page.htm"});
}
