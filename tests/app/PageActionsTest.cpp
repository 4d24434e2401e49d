// The page's options and what follows a finished page: square cells, opening
// the saved page, copying the page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "WindowTest.h"
#include "app/MainWindow.h"
#include "export/PageText.h"
#include "engine/TextArtPage.h"
#include "platform/ComboBox.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/Shape.h"
#include "platform/QtColor.h"

namespace {

using window_test::Click;

// Drives a real window over a known picture and compares what it saves or copies with a page built
// straight from that picture by BuildTextArtPage.
class PageActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_test::ShowActive(&form);
        // Records the name instead of starting a browser, so the tests can count what would have
        // been opened.
        form.OpenSavedPage = [this](const std::string& name) { opened.push_back(name); };
        // A picture whose every pixel differs from its neighbours.
        QImage image(120, 90, QImage::Format_RGB32);
        // At 120 by 90 the products stay within a byte (red ends at 238, green at 178), so red
        // rises by 2 per column and green by 2 per row without wrapping.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 2, y * 2, (x * 7 + y * 13) & 0xFF));
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(image);
        // Kept beside the window's bitmap so that Picture() reads the source pixels without going
        // through the window.
        picture = image;
        form.Image1->Picture().SetGraphic(std::move(bitmap));
    }

    // The reader captures the fixture and gives TColor::Invalid() outside the picture, for example
    // at x = 120 or y = -1.
    TReadPixel Picture() const
    {
        return [this](int32_t x, int32_t y) {
            return x >= 0 && y >= 0 && x < picture.width() && y < picture.height()
                       ? FromQColor(picture.pixelColor(x, y))
                       : TColor::Invalid();
        };
    }
    // The page of the window's start values over the picture.
    TTextArtPage ExpectedPage(bool squareCells) const
    {
        return BuildTextArtPage(Picture(), 48, 24, 32, "\x81\x9C", "", clWhite, {}, squareCells);
    }
    // Joins the parts with nothing in between, so any line ends must already be in the page's
    // strings for the result to equal the saved file.
    static std::string Bytes(const TTextArtPage& page)
    {
        std::string s = page.Header;
        for (const std::string& line : page.Lines)
            s += line;
        return s + page.Footer;
    }

    // Saves through the save button, answering the dialog with `name` or
    // cancelling it when `name` is empty; gives the file's bytes.
    std::string Save(const QString& name)
    {
        // The answer has to be in place before the click below, which brings up the dialog.
        ui.AnswerDialogs([&](QDialog& dialog) {
            if (name.isEmpty()) {
                dialog.reject();
                return dialog.result();
            }
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            files.selectFile(name);
            // QFileDialog declares accept() protected; through QDialog it is public, and the
            // virtual call still runs the file dialog's own version.
            static_cast<QDialog&>(files).accept();
            return files.result();
        });
        Click(form.Button2, {40, 16});
        QFile file(name);
        // A cancelled dialog and a file that cannot be opened both give an empty string, which
        // callers take as nothing saved.
        if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().toStdString();
    }

    window_test::TInteraction ui;
    QTemporaryDir dir;
    QImage picture;
    std::vector<std::string> opened;
    // Declared last and so destroyed first, while the list that its OpenSavedPage callback writes
    // to still exists.
    TForm1 form;
};

TEST_F(PageActionsTest, SquareCellsStartsOffAndAddsOnlyTheStyleLine)
{
    EXPECT_FALSE(form.SquareCellsBox->isChecked());
    EXPECT_EQ(form.SquareCellsBox->text(), QStringLiteral("正方形のマス"));
    const std::string plain = Save(dir.filePath("plain.htm"));
    EXPECT_EQ(plain, Bytes(ExpectedPage(false)));

    Click(form.SquareCellsBox, {5, 5});
    ASSERT_TRUE(form.SquareCellsBox->isChecked());
    const std::string square = Save(dir.filePath("square.htm"));
    EXPECT_EQ(square, Bytes(ExpectedPage(true)));
    // The same page with the style line before the title.
    std::string withStyle = plain;
    // Were the title tag absent, find would give npos and insert would throw, failing the test.
    withStyle.insert(withStyle.find("<TITLE>"), kSquareCellsStyle);
    EXPECT_EQ(square, withStyle);
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(PageActionsTest, OpensTheSavedPageOnlyAfterASaveAndOnlyWhenChecked)
{
    EXPECT_FALSE(form.OpenAfterSaveBox->isChecked());
    EXPECT_EQ(form.OpenAfterSaveBox->text(), QStringLiteral("保存後にブラウザで開く"));

    // Off: a save opens nothing.
    const QString first = dir.filePath("first.htm");
    EXPECT_FALSE(Save(first).empty());
    EXPECT_TRUE(opened.empty());

    form.OpenAfterSaveBox->setChecked(true);
    // A cancelled dialog opens nothing.
    Save({});
    // The successful save and the cancelled one: this shows the dialog did appear before it was
    // refused.
    EXPECT_EQ(ui.dialogs, 2);
    EXPECT_TRUE(opened.empty());

    // A failed save (no such folder) is reported and opens nothing.
    Save(dir.filePath("missing/page.htm"));
    EXPECT_EQ(ui.reports.size(), 1u);
    EXPECT_TRUE(opened.empty());

    // A save opens the file, once.
    const QString second = dir.filePath("second.htm");
    EXPECT_FALSE(Save(second).empty());
    // Comparing the whole list checks both the name and that there was a single call.
    EXPECT_EQ(opened, std::vector<std::string>{second.toStdString()});
}

TEST_F(PageActionsTest, CopyPutsThePageOnTheClipboardAsHtmlAndText)
{
    // The clipboard is shared by the whole process, so content left by an earlier test could
    // otherwise satisfy the checks.
    QApplication::clipboard()->clear();
    EXPECT_EQ(form.CopyPageButton->text(), QStringLiteral("ページをコピー"));
    form.Edit2->setText(QStringLiteral("題"));
    Click(form.CopyPageButton, {40, 16});
    const QString expected =
        PageClipboardText(BuildTextArtPage(Picture(), 48, 24, 32, "\x81\x9C", "\x91\xE8", clWhite));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_EQ(data->html(), expected);
    EXPECT_EQ(data->text(), expected);
    // Guards the expected text itself: the comparisons above would also pass if both sides lacked
    // the title.
    EXPECT_NE(expected.indexOf(QStringLiteral("<TITLE>題</TITLE>")), -1);
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(PageActionsTest, CtrlCCopiesThePageUnlessATextFieldHasTheFocus)
{
    QApplication::clipboard()->clear();
    Click(form.SquareCellsBox, {5, 5});
    form.Button1->setFocus();
    // Sent to whichever widget holds the focus, here the button, so the shortcut has to work from
    // there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->mimeData()->html(), PageClipboardText(ExpectedPage(true)));

    // In the title field Ctrl+C copies the field's selection.
    form.Edit2->setText(QStringLiteral("タイトル"));
    form.Edit2->setFocus();
    form.Edit2->selectAll();
    QTest::keyClick(form.Edit2, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("タイトル"));
    // The page copied earlier did carry HTML, so its absence shows that the field's text replaced
    // it.
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());
}

}  // namespace
