// The window's phrase (文字列): its field, what the save and the preview make
// of it, and a phrase too long for the page.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "WindowFixture.h"
#include "WindowTest.h"
#include "app/MainWindow.h"
#include "app/PreviewWindow.h"
#include "export/HtmlExport.h"
#include "platform/ComboBox.h"

namespace {

using window_test::Click;

class PhraseWindowTest : public TWindowFixture {
protected:
    void Settle() { QCoreApplication::processEvents(); }
    const TPagePreview& Shown() { return form.Preview->Page(); }
    // What an input method hands the field when the user confirms a text.
    void Commit(const QString& text)
    {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(form.PhraseEdit, &event);
    }
    void Paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(form.PhraseEdit, Qt::Key_V, Qt::ControlModifier);
    }
};

TEST_F(PhraseWindowTest, TheFieldStartsEmptyInTheCellsColumnAndFollowsThePreviewButtonInTheTabOrder)
{
    // Its place and caption are in MainWindowTest's table of the start
    // places, its moves in WindowGrowsTest's.
    EXPECT_EQ(form.PhraseEdit->text(), QString());

    form.PreviewButton->setFocus();
    QTest::keyClick(form.PreviewButton, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.PhraseEdit);
    QTest::keyClick(form.PhraseEdit, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form.PreviewButton);
}

TEST_F(PhraseWindowTest, TypingFollowsInThePreviewAndTheSavedPageHoldsIt)
{
    ShowPlain(120, 90);
    Click(form.PreviewButton, {40, 16});
    form.PhraseEdit->setFocus();
    Commit(QStringLiteral("ｶﾞ雨"));
    QTest::keyClick(form.PhraseEdit, Qt::Key_Exclam);
    Settle();
    EXPECT_EQ(Shown().Characters, (QStringList{"ガ", "雨", "！"}));
    EXPECT_EQ(Shown().Character(1, 1), QStringLiteral("ガ"));  // cell 33

    TPageSettings settings;
    settings.phrase = "ｶﾞ雨!";
    const std::string expected = [&] {
        const TTextArtPage page = BuildExportPage(settings, [](int32_t x, int32_t y) {
            return x < 120 && y < 90 ? TColor::FromRgb(0, 128, 0) : TColor::Invalid();
        });
        std::string bytes = page.Header;
        for (const std::string& line : page.Lines)
            bytes += line;
        return bytes + page.Footer;
    }();
    const std::string saved = ExportToFile();
    EXPECT_TRUE(saved == expected);
    EXPECT_NE(saved.find("\x83\x4B\x89\x4A\x81\x49\x83\x4B"), std::string::npos);  // ガ雨！ガ

    // Emptied, the glyph is back.
    form.PhraseEdit->clear();
    Settle();
    EXPECT_TRUE(Shown().Characters.isEmpty());
    EXPECT_EQ(Shown().Character(1, 1), QStringLiteral("●"));
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(PhraseWindowTest, MoreThan256CharactersCannotBeTypedOrPastedAndNothingElseChanges)
{
    Click(form.PreviewButton, {40, 16});
    form.Edit2->setText(QStringLiteral("題"));
    form.edit1->SetText(QStringLiteral("★"));
    form.PhraseEdit->setFocus();

    // A paste is cut to what fits, the end of what was pasted going first;
    // line breaks and controls are not counted.
    Paste(QString(250, QChar(u'あ')) + QStringLiteral("\t\t") + QString(10, QChar(u'い')));
    EXPECT_EQ(form.PhraseEdit->text(),
              QString(250, QChar(u'あ')) + QStringLiteral("\t\t") + QString(6, QChar(u'い')));
    // A key or a confirmed text that fits nothing changes nothing, in the
    // middle too.
    QTest::keyClick(form.PhraseEdit, Qt::Key_A);
    form.PhraseEdit->setCursorPosition(3);
    QTest::keyClicks(form.PhraseEdit, QStringLiteral("xy"));
    Commit(QStringLiteral("漢字"));
    EXPECT_EQ(form.PhraseEdit->text().size(), 258);
    EXPECT_EQ(form.PhraseEdit->text().count(QLatin1Char('x')), 0);

    // An emoji of two halves is cut whole.
    form.PhraseEdit->setText(QString(255, QChar(u'う')));
    form.PhraseEdit->end(false);
    Paste(QStringLiteral("😀😀"));
    EXPECT_EQ(form.PhraseEdit->text(), QString(255, QChar(u'う')) + QStringLiteral("😀"));

    Settle();
    EXPECT_EQ(Shown().Characters.size(), 256);
    EXPECT_EQ(Shown().Title, QStringLiteral("題"));
    EXPECT_EQ(Shown().Glyph, QStringLiteral("★"));
    EXPECT_TRUE(ui.reports.empty());
}

// Each cell draws its own character: ■ fills its cell, the ideographic
// space leaves the background.
TEST(PhrasePreviewPaintTest, EachCellDrawsItsCharacter)
{
    TPagePreview page;
    page.N = 3;
    page.Cells.assign(9, TColor::FromRgb(255, 0, 0));
    page.Glyph = QStringLiteral("●");
    page.Characters = {QStringLiteral("■"), QStringLiteral("\u3000")};
    page.Background = clWhite;
    page.SquareCells = true;
    QImage image(300, 300, QImage::Format_RGB32);
    PaintPagePreview(image, page);
    const auto centre = [&](int j, int i) { return image.pixelColor(100 * j + 50, 100 * i + 50); };
    // Cells 0 to 8 alternate, on from one row to the next.
    for (int cell = 0; cell < 9; ++cell)
        EXPECT_EQ(centre(cell % 3, cell / 3), cell % 2 ? QColor(Qt::white) : QColor(Qt::red)) << cell;
}

}  // namespace
