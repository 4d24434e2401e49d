/*
 * Checks the three ways a built page is reported or handed on: its size in bytes, its clipboard
 * text, and the size written out for the reader. Two helpers make the pages, one alternating two
 * colours and one giving each cell a new colour. The size is compared with a file really written,
 * and the clipboard text is encoded back to code page 932 and compared with the page's own bytes.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

#include "export/HtmlExport.h"
#include "export/PageText.h"
#include "platform/Cp932.h"

namespace {

const std::string G = "\x81\x9C";  // "●" in code page 932

TTextArtPage Checkerboard(int32_t n, const std::string& glyph, const std::string& title,
                          bool squareCells = false)
{
    // The origin is -1, where the remainder is -1 rather than 1; that still counts as true, so the
    // colours alternate across zero as well.
    return BuildTextArtPage([](int32_t x, int32_t y) { return (x + y) % 2 ? clRed : TColor::Invalid(); }, -1,
                            0, n, glyph, title, clWhite, {}, squareCells);
}

// Every cell its own colour, so every cell opens a run: the largest page.
TTextArtPage Largest(bool squareCells)
{
    return BuildTextArtPage(
        [](int32_t x, int32_t y) { return TColor::FromRgb(uint8_t(x), uint8_t(y), uint8_t(x ^ y)); }, 0, 0,
        99, G, "\x83\x65\x83\x58\x83\x67", clWhite, {}, squareCells);
}

}  // namespace

TEST(PageText, ByteCountIsTheSizeOfTheWrittenFile)
{
    // The directory and the files in it are removed when this goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        TTextArtPage page;
    } cases[] = {
        {"one cell", Checkerboard(1, G, "")},
        {"start values", Checkerboard(32, G, "")},
        {"empty glyph, long title", Checkerboard(40, "", std::string(5000, 't'))},
        {"square cells", Checkerboard(32, G, "t", true)},
        {"largest", Largest(false)},
        {"largest, square cells", Largest(true)},
        {"markup glyph and title", Checkerboard(32, "&", "<a&b>")},
    };
    for (const Case& c : cases) {
        // The case's name is also the file's name, so names must differ and be valid in a path.
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        WritePageFile(file.toStdString(), c.page);
        EXPECT_EQ(PageByteCount(c.page), QFileInfo(file).size()) << c.name;
    }
    // The index is that of "largest", so a case added before it shifts it. A closing and an
    // opening tag take 29 bytes and the glyph 2; 31 times 9,801 cells is 303,831.
    EXPECT_GT(PageByteCount(cases[4].page), 300000);  // a run tag before every glyph
}

TEST(PageText, ClipboardTextIsThePageInUnicodeDeclaringUtf8)
{
    struct Case {
        QString glyph, title;
        QString glyphInText;  // how the glyph stands in the text
        QString titleInText;
    } cases[] = {
        {QStringLiteral("●"), QString(), QStringLiteral("●"), QString()},
        {QStringLiteral("漢"), QStringLiteral("テスト ～ \\ ¥ <&\"> charset=Shift_JIS\">"),
         QStringLiteral("漢"), QStringLiteral("テスト ～ \\ ¥ &lt;&amp;\"&gt; charset=Shift_JIS\"&gt;")},
        // Outside code page 932: the page holds a character reference, which
        // a browser shows as the character.
        {QStringLiteral("😀"), QStringLiteral("寿司🍣"), QStringLiteral("&#128512;"),
         QStringLiteral("寿司&#127843;")},
        {QStringLiteral("<"), QStringLiteral("a&b"), QStringLiteral("&lt;"), QStringLiteral("a&amp;b")},
    };
    for (const Case& c : cases) {
        for (const bool square : {false, true}) {
            const TTextArtPage page = Checkerboard(7, ToCp932(c.glyph), ToCp932(c.title), square);
            const QString text = PageClipboardText(page);

            EXPECT_TRUE(text.startsWith(QStringLiteral(
                "<HTML>\r\n<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\r\n")))
                << text.left(200).toStdString();
            // One glyph per cell, 49 in all. No title may contain the glyph's text, or the count
            // would be higher.
            EXPECT_EQ(text.count(c.glyphInText), 7 * 7) << c.glyph.toStdString();
            // The expected title takes the same trip through the code page, because some
            // characters come back changed: ¥ returns as a backslash.
            const QString titleLine = QStringLiteral("<TITLE>") + FromCp932(ToCp932(c.titleInText)) +
                                      QStringLiteral("</TITLE>\r\n");
            EXPECT_TRUE(text.contains(titleLine)) << text.left(300).toStdString();
            if (square)
                EXPECT_TRUE(text.contains(
                    QString::fromLatin1(kSquareCellsStyle.data(), qsizetype(kSquareCellsStyle.size()))));

            // Back in the code page, the text is the file's bytes but for the
            // name of the character set.
            std::string bytes = page.Header;
            for (const std::string& line : page.Lines)
                bytes += line;
            bytes += page.Footer;
            // Only the first match is replaced, the one in the header's META line. One title also
            // contains Shift_JIS, and that must stay as typed. The 9 is the length of the name.
            bytes.replace(bytes.find("Shift_JIS"), 9, "UTF-8");
            EXPECT_EQ(ToCp932(text), bytes) << c.glyph.toStdString();
        }
    }
}

TEST(PageText, ByteCountTextGroupsDigitsByThree)
{
    // The values stand on both sides of the first comma, and the last needs more than 32 bits; 1
    // is widened before the shift because an int cannot be shifted by 40.
    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 バイト"},
        {7, "7 バイト"},
        {999, "999 バイト"},
        {1000, "1,000 バイト"},
        {312455, "312,455 バイト"},
        {1234567, "1,234,567 バイト"},
        {int64_t(1) << 40, "1,099,511,627,776 バイト"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteCountText(c.bytes), c.text) << c.bytes;
}
