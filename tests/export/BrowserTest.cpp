// A saved page as a browser reads it from the file, the way a user opens it.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <string>
#include <unistd.h>

#include "export/HtmlExport.h"

namespace {

const char kChromium[] = "/usr/bin/chromium";

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The document as headless Chromium parsed it, in UTF-8; stops a browser
// that does not finish within the time limit.
std::string DumpDom(const QString& file, const QString& profile)
{
    QProcess chromium;
    chromium.setProgram(QString::fromLatin1(kChromium));
    // The sandbox refuses to run as root; the page is our own file.
    chromium.setArguments({
        QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--dump-dom"),
        QUrl::fromLocalFile(file).toString(),
    });
    chromium.setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that a hung browser goes with all its helpers.
    chromium.setChildProcessModifier([] { ::setsid(); });
    chromium.start();
    if (!chromium.waitForStarted(10000)) {
        ADD_FAILURE() << "chromium did not start: " << chromium.errorString().toStdString();
        return {};
    }
    if (!chromium.waitForFinished(90000)) {
        ::kill(-pid_t(chromium.processId()), SIGKILL);
        chromium.waitForFinished(5000);
        ADD_FAILURE() << "chromium did not finish within 90 s";
        return {};
    }
    EXPECT_EQ(chromium.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(chromium.exitCode(), 0);
    return chromium.readAllStandardOutput().toStdString();
}

// The hardest page for a browser's guessing: an empty title and one
// repeated glyph, as the window's start values give it.
TEST(PageInABrowser, ChromiumShowsTheGlyphsOfAPageOpenedFromItsFile)
{
    if (!QFileInfo(QString::fromLatin1(kChromium)).isExecutable())
        GTEST_SKIP() << kChromium << " is missing (Debian package chromium): the page is not tried in a browser";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath(QStringLiteral("page.htm")).toStdString();
    WritePageFile(file, BuildTextArtPage([](int32_t, int32_t) { return clRed; }, 0, 0, 32, "\x81\x9C", "",
                                         clWhite));

    const std::string dom = DumpDom(QString::fromStdString(file), dir.filePath(QStringLiteral("profile")));
    EXPECT_EQ(Count(dom, "\u25CF"), 32u * 32u) << dom.substr(0, 600);  // "●"
    EXPECT_NE(dom.find("<font color=\"#FF0000\">"), std::string::npos) << dom.substr(0, 600);
}

}  // namespace

namespace {

// The square-cells line sits in the document's head as a style sheet and
// leaves the charset line its effect and every glyph its place.
TEST(PageInABrowser, ChromiumReadsTheSquareCellsLineAsAStyleSheetInTheHead)
{
    if (!QFileInfo(QString::fromLatin1(kChromium)).isExecutable())
        GTEST_SKIP() << kChromium << " is missing (Debian package chromium): the page is not tried in a browser";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath(QStringLiteral("square.htm")).toStdString();
    WritePageFile(file, BuildTextArtPage([](int32_t x, int32_t) { return x % 2 ? clRed : clBlack; }, 0, 0, 32,
                                         "\x81\x9C", "\x83\x65\x83\x58\x83\x67", clWhite, {}, true));

    const std::string dom = DumpDom(QString::fromStdString(file), dir.filePath(QStringLiteral("profile")));
    EXPECT_EQ(Count(dom, "\u25CF"), 32u * 32u) << dom.substr(0, 600);  // "●"
    const size_t style = dom.find("<style>center{font:x-small/1 ");
    EXPECT_NE(style, std::string::npos) << dom.substr(0, 600);
    EXPECT_LT(style, dom.find("</head>")) << dom.substr(0, 600);
    const std::string title = "<title>\u30C6\u30B9\u30C8</title>";  // "テスト"
    EXPECT_NE(dom.find(title), std::string::npos) << dom.substr(0, 600);
}

}  // namespace
