// A saved page as a browser reads it from the file, the way a user opens it.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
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

// Runs headless Chromium on the file with the given arguments and returns
// what it printed; stops a browser that does not finish within the time
// limit.
std::string RunChromium(const QString& file, const QString& profile, const QStringList& arguments)
{
    QProcess chromium;
    chromium.setProgram(QString::fromLatin1(kChromium));
    // The sandbox refuses to run as root; the page is our own file.
    QStringList all = {
        QStringLiteral("--headless"),
        QStringLiteral("--no-sandbox"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--user-data-dir=") + profile,
    };
    all += arguments;
    all += QUrl::fromLocalFile(file).toString();
    chromium.setArguments(all);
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

// The document as headless Chromium parsed it, in UTF-8.
std::string DumpDom(const QString& file, const QString& profile)
{
    return RunChromium(file, profile, {QStringLiteral("--dump-dom")});
}

// The hardest page for a browser's guessing: an empty title and one
// repeated glyph, as the window's start values give it.
TEST(PageInABrowser, ChromiumShowsTheGlyphsOfAPageOpenedFromItsFile)
{
    if (!QFileInfo(QString::fromLatin1(kChromium)).isExecutable())
        GTEST_SKIP() << kChromium
                     << " is missing (Debian package chromium): the page is not tried in a browser";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath(QStringLiteral("page.htm")).toStdString();
    WritePageFile(
        file, BuildTextArtPage([](int32_t, int32_t) { return clRed; }, 0, 0, 32, "\x81\x9C", "", clWhite));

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
        GTEST_SKIP() << kChromium
                     << " is missing (Debian package chromium): the page is not tried in a browser";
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

namespace {

// The centre of the red pixels of each quarter of the picture.
struct Corners {
    double x[2][2] = {};
    double y[2][2] = {};
    int count[2][2] = {};
};

Corners RedCorners(const QImage& shot)
{
    auto red = [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        return qRed(c) - qGreen(c) > 96 && qRed(c) - qBlue(c) > 96;
    };
    int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (red(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Corners corners;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (red(x, y)) {
                const int i = 2 * x > left + right, j = 2 * y > top + bottom;
                corners.x[i][j] += x;
                corners.y[i][j] += y;
                ++corners.count[i][j];
            }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (corners.count[i][j] > 0) {
                corners.x[i][j] /= corners.count[i][j];
                corners.y[i][j] /= corners.count[i][j];
            }
    return corners;
}

// Only the four corner cells show (red); the others are white on white, so
// the centres of the corners give the cell pitch across the whole page.
TEST(PageInABrowser, ChromiumDrawsTheCellsOfASquareCellsPageSquare)
{
    if (!QFileInfo(QString::fromLatin1(kChromium)).isExecutable())
        GTEST_SKIP() << kChromium
                     << " is missing (Debian package chromium): the page is not tried in a browser";
    constexpr int32_t kN = 32;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("square.htm"));
    const TReadPixel corners = [](int32_t x, int32_t y) {
        return (x == 0 || x == kN - 1) && (y == 0 || y == kN - 1) ? clRed : clWhite;
    };
    WritePageFile(file.toStdString(), BuildTextArtPage(corners, 0, 0, kN, "\x81\x9C", "", clWhite, {}, true));

    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    RunChromium(file, dir.filePath(QStringLiteral("profile")),
                {QStringLiteral("--hide-scrollbars"), QStringLiteral("--force-device-scale-factor=1"),
                 QStringLiteral("--window-size=800,800"), QStringLiteral("--screenshot=") + shot});
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot";
    const Corners c = RedCorners(image);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            ASSERT_GT(c.count[i][j], 10) << "corner " << i << "," << j << " not found";
    const double pitchX = (c.x[1][0] - c.x[0][0] + c.x[1][1] - c.x[0][1]) / 2 / (kN - 1);
    const double pitchY = (c.y[0][1] - c.y[0][0] + c.y[1][1] - c.y[1][0]) / 2 / (kN - 1);
    EXPECT_GT(pitchX, 5.0);
    EXPECT_NEAR(pitchY / pitchX, 1.0, 0.05) << "cells " << pitchX << " x " << pitchY << " px";
}

// A page of cell backgrounds tiles: 32 x 32 cells alternating red and blue
// (ink and background alike) on a green page show no pixel of the page's
// green between them, on the plain page and with square cells.
TEST(PageInABrowser, ChromiumTilesTheCellsBackgroundsWithNoGap)
{
    if (!QFileInfo(QString::fromLatin1(kChromium)).isExecutable())
        GTEST_SKIP() << kChromium
                     << " is missing (Debian package chromium): the page is not tried in a browser";
    constexpr int32_t kN = 32;
    const TColor green = TColor::FromRgb(0, 255, 0);
    std::vector<TColor> cells(size_t(kN) * kN);
    for (int32_t i = 0; i < kN; ++i)
        for (int32_t j = 0; j < kN; ++j)
            cells[size_t(i * kN + j)] = (i + j) % 2 ? TColor::FromRgb(0, 0, 255) : TColor::FromRgb(255, 0, 0);
    for (const bool square : {false, true}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("cells.htm"));
        WritePageFile(file.toStdString(), BuildCellBackgroundPage(cells, cells, TCellCharacters("\x81\x9C"),
                                                                  kN, "", green, square));
        const QString shot = dir.filePath(QStringLiteral("shot.png"));
        RunChromium(file, dir.filePath(QStringLiteral("profile")),
                    {QStringLiteral("--hide-scrollbars"), QStringLiteral("--force-device-scale-factor=1"),
                     QStringLiteral("--window-size=600,600"), QStringLiteral("--screenshot=") + shot});
        const QImage image(shot);
        ASSERT_FALSE(image.isNull()) << "no screenshot";
        // The cells' box: every pixel that is more red or blue than green.
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (qGreen(c) < 128 && (qRed(c) > 128 || qBlue(c) > 128)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        ASSERT_GT(right - left, kN * 5) << "no cells found, square " << square;
        ASSERT_GT(bottom - top, kN * 5) << "no cells found, square " << square;
        int gaps = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                gaps += qGreen(image.pixel(x, y)) > 8;
        EXPECT_EQ(gaps, 0) << "pixels of the page's background between the cells, square " << square;
    }
}

}  // namespace
