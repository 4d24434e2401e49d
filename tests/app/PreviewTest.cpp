// The preview window: its cells are the page's, it follows every input of
// the page, and it says the page's size as written.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include "WindowTest.h"
#include "app/MainWindow.h"
#include "app/PreviewWindow.h"
#include "engine/CellAverage.h"
#include "engine/GlyphCoverage.h"
#include "engine/internal/LookAlike.h"
#include "export/PageText.h"
#include "engine/TextArtPage.h"
#include "engine/ViewMapping.h"
#include "platform/Application.h"
#include "platform/ColorDialog.h"
#include "platform/ComboBox.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"
#include "platform/QtColor.h"

namespace {

using window_test::Click;
using window_test::Move;
using window_test::Press;
using window_test::Release;

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_test::ShowActive(&form);
        SetPicture(window_test::DrawnPicture());
    }
    void SetPicture(const QImage& image)
    {
        picture = image;
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(image);
        form.Image1->Picture().SetGraphic(std::move(bitmap));
    }
    // Lets the preview catch up with the changes made so far.
    void Settle() { QCoreApplication::processEvents(); }
    const TPagePreview& Shown() { return form.Preview->Page(); }
    QPoint Origin()
    {
        return {form.Shape1->Left() + form.ScrollBox1->HorzScrollBar().Position(),
                form.Shape1->Top() + form.ScrollBox1->VertScrollBar().Position()};
    }
    // The cell of K x K pixels at picture (x, y), as the page averages it.
    TColor PictureCell(int32_t x, int32_t y, int32_t k) const
    {
        const TStridedRows strided{picture.constScanLine(0), picture.bytesPerLine()};
        return AverageBlock(strided.Rows(picture.width(), picture.height(), 4), x, y, k);
    }
    TColor PictureCell(int32_t x, int32_t y) const
    {
        return x >= 0 && y >= 0 && x < picture.width() && y < picture.height()
                   ? FromQColor(picture.pixelColor(x, y))
                   : clBlack;
    }
    std::string Save()
    {
        const QString path = dir.filePath(QStringLiteral("page.htm"));
        ui.AnswerDialogs([&](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            files.selectFile(path);
            static_cast<QDialog&>(files).accept();
            return files.result();
        });
        Click(form.Button2, {40, 16});
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Declared before the form and so destroyed after it: the form never outlives what answers its
    // dialogs and gathers its reports.
    window_test::TInteraction ui;
    QTemporaryDir dir;
    QImage picture;
    TForm1 form;
};

TEST_F(PreviewTest, OpensBesideTheWindowAndKeepsItsPlaceAndSize)
{
    EXPECT_FALSE(form.Preview->isVisible());
    EXPECT_EQ(form.PreviewButton->text(), QStringLiteral("プレビュー"));
    Click(form.PreviewButton, {40, 16});
    ASSERT_TRUE(form.Preview->isVisible());
    EXPECT_TRUE(form.Preview->isWindow());
    EXPECT_FALSE(form.Preview->isModal());
    // The test's screen is too narrow for the preview beside the window on
    // either side: it opens at the screen's left edge, over the picture,
    // wholly on the screen, tops level.
    const QRect screen = form.screen()->availableGeometry();
    ASSERT_LT(screen.width(), form.frameGeometry().width() + 2 * (8 + form.Preview->frameGeometry().width()));
    EXPECT_TRUE(screen.contains(form.Preview->frameGeometry()))
        << form.Preview->frameGeometry().x() << " " << form.Preview->frameGeometry().width();
    EXPECT_EQ(form.Preview->frameGeometry().topLeft(), QPoint(screen.left(), form.frameGeometry().top()));
    EXPECT_FALSE(form.Preview->frameGeometry().intersects(form.Button1->geometry().translated(form.pos())));

    form.Preview->setGeometry(40, 50, 300, 260);
    form.Preview->close();
    EXPECT_TRUE(form.isVisible());
    window_test::ShowActive(&form);
    QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(form.Preview->isVisible());
    EXPECT_EQ(form.Preview->geometry(), QRect(40, 50, 300, 260));
}

// A desktop theme's font (qt6ct's, say) is the application's: the
// preview's lines keep the window's font, whatever that is.
TEST(PreviewFontTest, ThePreviewsLinesTakeTheWindowsFontNotTheApplications)
{
    const QFont before = QApplication::font();
    QFont themes(QStringLiteral("DejaVu Serif"));
    themes.setPixelSize(23);
    QApplication::setFont(themes);
    {
        TForm1 form;
        for (const QLabel* line : form.Preview->findChildren<QLabel*>()) {
            EXPECT_EQ(line->font().pixelSize(), form.font().pixelSize());
            EXPECT_EQ(line->font().family().toStdString(), form.font().family().toStdString());
        }
        EXPECT_NE(form.font().pixelSize(), 23);
    }
    QApplication::setFont(before);
}

// Frames on, across and off the picture, at several counts and pixels per
// cell.
TEST_F(PreviewTest, CellsAreThePagesCellsForFramesOnAndOffThePicture)
{
    Click(form.PreviewButton, {40, 16});
    // The picture is 150 x 110. The last frame, 45 cells of 2 pixels from (-5, 40), spans x -5 to
    // 84 and y 40 to 129, so it leaves the picture at the left and at the bottom.
    const struct {
        int left, top, n, k;
    } frames[] = {{0, 0, 32, 1},    {48, 24, 40, 1},   {140, 100, 33, 1}, {-20, -7, 32, 1},
                  {100, 60, 99, 1}, {200, 200, 32, 1}, {0, 0, 32, 3},     {-5, 40, 45, 2}};
    for (const auto& frame : frames) {
        form.SpinEdit1->setText(QString::number(frame.n));
        form.PixelsPerCellEdit->setText(QString::number(frame.k));
        form.Shape1->SetLeft(frame.left);
        form.Shape1->SetTop(frame.top);
        Settle();
        const TPagePreview& shown = Shown();
        // Stops here on a wrong count, before the loops index cells by it.
        ASSERT_EQ(shown.N, frame.n);
        const QPoint origin = Origin();
        for (int i = 0; i < frame.n; ++i)
            for (int j = 0; j < frame.n; ++j)
                ASSERT_EQ(shown.Cell(j, i),
                          PictureCell(origin.x() + j * frame.k, origin.y() + i * frame.k, frame.k))
                    << frame.left << "," << frame.top << " K " << frame.k << " cell " << j << "," << i;
    }
}

TEST_F(PreviewTest, ByteCountIsTheSavedFilesSize)
{
    Click(form.PreviewButton, {40, 16});
    form.Edit2->setText(QStringLiteral("夕焼け"));
    form.edit1->SetText(QStringLiteral("★"));
    form.SquareCellsBox->setChecked(true);
    form.PixelsPerCellEdit->setText(QStringLiteral("2"));
    form.Shape1->SetLeft(130);
    Settle();
    const std::string file = Save();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(Shown().ByteCount, int64_t(file.size()));
    EXPECT_EQ(form.Preview->ByteCountLabel->text(),
              QString::fromStdString(ByteCountText(int64_t(file.size()))));
}

TEST_F(PreviewTest, FollowsTitleGlyphColourSquareCellsDragAndPicture)
{
    Click(form.PreviewButton, {40, 16});
    Settle();
    // With no title typed, the window falls back to its own caption.
    EXPECT_EQ(form.Preview->windowTitle(), QStringLiteral("プレビュー"));

    form.Edit2->setText(QStringLiteral("題名"));
    Settle();
    EXPECT_EQ(form.Preview->windowTitle(), QStringLiteral("題名"));
    EXPECT_EQ(Shown().Title, QStringLiteral("題名"));

    form.edit1->SetText(QStringLiteral("◆"));
    Settle();
    EXPECT_EQ(Shown().Glyph, QStringLiteral("◆"));

    EXPECT_FALSE(Shown().SquareCells);
    form.SquareCellsBox->setChecked(true);
    Settle();
    EXPECT_TRUE(Shown().SquareCells);
    EXPECT_DOUBLE_EQ(Shown().CellAspect(), 1.0);

    ui.AnswerDialogs([](QDialog& dialog) {
        dynamic_cast<QColorDialog&>(dialog).setCurrentColor(QColor(10, 20, 30));
        dialog.accept();
        return dialog.result();
    });
    Click(form.Shape2, {5, 5});
    Settle();
    EXPECT_EQ(Shown().Background, TColor::FromRgb(10, 20, 30));

    // A drag by (10, 5) moves the preview's cells with it.
    const TColor before = Shown().Cell(0, 0);
    Press(form.Shape1, {3, 3});
    Move(form.Shape1, {13, 8});
    // The points are relative to Shape1, which has followed the pointer: after the move the same
    // pointer is again at (3, 3) in it.
    Release(form.Shape1, {3, 3});
    Settle();
    // The start (48, 24) plus the move, 13 - 3 = 10 across and 8 - 3 = 5 down.
    EXPECT_EQ(Origin(), QPoint(58, 29));
    EXPECT_EQ(Shown().Cell(0, 0), PictureCell(58, 29));
    // Shows that the colours at the two places differ, so the check above could not pass on a
    // stale page.
    EXPECT_NE(Shown().Cell(0, 0), before);

    // A new picture of the same size.
    QImage red(150, 110, QImage::Format_RGB32);
    red.fill(Qt::red);
    SetPicture(red);
    Settle();
    // With the size unchanged, only the pixels can tell the preview of the new picture.
    EXPECT_EQ(Shown().Cell(5, 5), TColor::FromRgb(255, 0, 0));
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(PreviewTest, WithoutAPictureShowsTheSavesWhitePageAndLeavesTheViewEmpty)
{
    // The view as at the start: no picture, 256 x 256.
    form.Image1->Picture().SetGraphic(nullptr);
    form.Image1->resize(256, 256);
    form.Shape1->SetLeft(240);
    Click(form.PreviewButton, {40, 16});
    Settle();
    EXPECT_EQ(Shown().Cell(15, 15), clWhite);
    EXPECT_EQ(Shown().Cell(16, 15), clBlack);
    EXPECT_EQ(form.Image1->Picture().Graphic(), nullptr);
    // Zoomed in, the white area is still the view's 256 x 256 picture
    // pixels that a save reads, not the 512 x 512 the view takes on screen.
    form.ZoomBox->setCurrentIndex(
        int(std::find(std::begin(ZoomLevels), std::end(ZoomLevels), 2.0) - std::begin(ZoomLevels)) + 1);
    ASSERT_EQ(form.Zoom(), 2.0);
    ASSERT_EQ(form.Image1->width(), 512);
    form.ScrollBox1->SetFrameX(240);
    form.ScrollBox1->SetFrameY(240);
    Settle();
    EXPECT_EQ(Shown().Cell(15, 15), clWhite);
    EXPECT_EQ(Shown().Cell(16, 15), clBlack);
    EXPECT_EQ(Shown().Cell(15, 16), clBlack);
    EXPECT_EQ(form.Image1->Picture().Graphic(), nullptr);
}

// The message is in the words of the control, with its range.
TEST_F(PreviewTest, ACountBeingTypedShowsNoPageAndTheNextChangeShowsItAgain)
{
    Click(form.PreviewButton, {40, 16});
    const struct {
        TSpinEdit* spinner;
        const char* typed;
        const char* message;
    } cases[] = {
        {form.SpinEdit1, "0", "マスの数 0 は範囲外です (32 から 99 まで)."},
        {form.SpinEdit1, "-5", "マスの数 -5 は範囲外です (32 から 99 まで)."},
        {form.SpinEdit1, "5", "マスの数 5 は範囲外です (32 から 99 まで)."},
        {form.PixelsPerCellEdit, "0", "ピクセル/マス 0 は範囲外です (1 から 2046 まで)."},
    };
    for (const auto& c : cases) {
        const QString before = c.spinner->text();
        c.spinner->setText(QString::fromUtf8(c.typed));
        Settle();
        EXPECT_EQ(Shown().N, 0) << c.typed;
        EXPECT_EQ(form.Preview->ByteCountLabel->text(), QString::fromUtf8(c.message));
        EXPECT_FALSE(form.StatusLine->isVisible()) << c.typed;
        c.spinner->setText(before);
    }
    form.SpinEdit1->setText(QStringLiteral("45"));
    Settle();
    EXPECT_EQ(Shown().N, 45);
    EXPECT_TRUE(ui.reports.empty());
}

// 全体 on a wide picture, then a small picture: the frame lies wholly
// outside it. The status line and the preview say so in the window's words,
// no box; the page is the command line's, every cell black. 全体 again, and
// the words go.
TEST_F(PreviewTest, AFrameWhollyOutsideANewPictureIsSaidInTheStatusLineAndThePreview)
{
    Click(form.PreviewButton, {40, 16});
    EXPECT_FALSE(form.StatusLine->isVisible());
    SetPicture(QImage(2400, 800, QImage::Format_RGB32));
    Click(form.WholePictureButton, {40, 16});
    Settle();
    EXPECT_FALSE(form.StatusLine->isVisible());
    EXPECT_FALSE(form.Preview->WarningLabel->isVisible());

    QImage small(227, 149, QImage::Format_RGB32);
    small.fill(Qt::green);
    SetPicture(small);
    Settle();
    const QString warning = QStringLiteral(
        "枠は画像 (227 × 149 ピクセル) の外にあり, マスはすべて黒になります. "
        "枠は (800, 0) から 32 × 32 マス, 1 マス 25 × 25 ピクセル.");
    // The status line shows its start at least, the whole in its tooltip.
    EXPECT_TRUE(form.StatusLine->isVisible());
    EXPECT_TRUE(form.StatusLine->text().startsWith(
        QStringLiteral("枠は画像 (227 × 149 ピクセル) の外にあり, マスはすべて黒になります.")))
        << form.StatusLine->text().toStdString();
    EXPECT_EQ(form.StatusLine->toolTip(), warning);
    EXPECT_TRUE(form.Preview->WarningLabel->isVisible());
    EXPECT_EQ(form.Preview->WarningLabel->text(), warning);
    EXPECT_EQ(Shown().N, 32);
    EXPECT_EQ(Shown().Cell(0, 0), clBlack);
    EXPECT_EQ(Shown().Cell(31, 31), clBlack);
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_TRUE(ui.reports.empty());
    // The new picture shows from its corner at 画面に合わせる, although the
    // frame far beyond it widens the scroll range.
    EXPECT_TRUE(form.ScrollBox1->Fitting());
    EXPECT_EQ(form.Image1->pos(), QPoint(0, 0));
    // Inside the window, clear of the controls.
    EXPECT_TRUE(form.rect().contains(form.StatusLine->geometry()));
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != form.StatusLine && !child->isWindow() && child->isVisible())
            EXPECT_FALSE(child->geometry().intersects(form.StatusLine->geometry()))
                << child->metaObject()->className();

    Click(form.WholePictureButton, {40, 16});
    Settle();
    EXPECT_FALSE(form.StatusLine->isVisible());
    EXPECT_FALSE(form.Preview->WarningLabel->isVisible());
}

// The painted preview: the background around and between the glyphs, each
// cell's colour at its glyph's centre, the page's proportions.
TEST(PreviewPaintTest, PaintsGlyphsInTheirColoursAtThePagesShape)
{
    TPagePreview page;
    page.N = 2;
    // Row by row: red and blue above, green and black below.
    page.Cells = {TColor::FromRgb(255, 0, 0), TColor::FromRgb(0, 0, 255), TColor::FromRgb(0, 128, 0),
                  TColor::FromRgb(0, 0, 0)};
    // A filled square, so that the centre of a cell is sure to lie on the glyph's ink.
    page.Glyph = QStringLiteral("■");
    page.Background = TColor::FromRgb(255, 255, 0);
    for (bool square : {false, true}) {
        page.SquareCells = square;
        // QImage leaves new pixels unset, so the yellow found at the edges must have been painted.
        QImage image(220, 220, QImage::Format_RGB32);
        PaintPagePreview(image, page);
        // Cells 110 wide; high as the page's shape makes them.
        const double cellHeight = square ? 110 : 110 * kPlainCellHeight / kPlainCellWidth;
        // Two cells have to fit 220 both ways. A cell that would be higher than 110 is held at 110
        // and narrowed instead, and the rest is split evenly as margins. Square cells fill the
        // image, with centres at 55 and 165.
        const double top = (220 - 2 * std::min(cellHeight, 110.0)) / 2;
        const double h = std::min(cellHeight, 110.0);
        const double w = square ? 110 : 110 * kPlainCellWidth / kPlainCellHeight;
        const double left = (220 - 2 * w) / 2;
        const auto centre = [&](int j, int i) {
            return image.pixelColor(int(left + w * (j + 0.5)), int(top + h * (i + 0.5)));
        };
        EXPECT_EQ(centre(0, 0), QColor(255, 0, 0)) << square;
        EXPECT_EQ(centre(1, 0), QColor(0, 0, 255)) << square;
        EXPECT_EQ(centre(0, 1), QColor(0, 128, 0)) << square;
        EXPECT_EQ(centre(1, 1), QColor(0, 0, 0)) << square;
        EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 0)) << square;
        if (!square) {
            // The plain page is taller than wide: yellow beside it.
            EXPECT_EQ(image.pixelColor(2, 110), QColor(255, 255, 0));
            // The mirror of x 2, since 219 - 2 = 217: the margin is on both sides.
            EXPECT_EQ(image.pixelColor(217, 110), QColor(255, 255, 0));
        }
    }
}

}  // namespace

// 見た目の色: off at start; on, the preview shows the page's look-alike
// colours (the save holds the same), and off again today's.
TEST_F(PreviewTest, LookAlikeBoxShowsTheLookAlikeColours)
{
    EXPECT_EQ(form.LookAlikeBox->text(), QStringLiteral("見た目の色"));
    EXPECT_FALSE(form.LookAlikeBox->isChecked());
    EXPECT_EQ(form.LookAlikeBox->pos(), QPoint(452, 344));
    Click(form.PreviewButton, {40, 16});
    Settle();
    // The exact average, copied while the box is off; the look-alike colours below are worked out
    // from it, and it must come back at the end.
    const TColor plain = Shown().Cell(3, 4);
    EXPECT_EQ(plain, PictureCell(48 + 3, 24 + 4));

    form.LookAlikeBox->setChecked(true);
    Settle();
    const double c = GlyphCoverage(U'●', TCellShape::Plain);
    EXPECT_EQ(Shown().Cell(3, 4), LookAlikeColour(plain, clWhite, c));
    // Guards against a look-alike colour equal to the plain one, which would let the check above
    // pass with the box ignored.
    EXPECT_NE(Shown().Cell(3, 4), plain);
    const std::string file = Save();
    // Ties the preview to the file: the colour on show is written there as its hexadecimal text.
    EXPECT_NE(file.find("#" + ColorText(Shown().Cell(3, 4))), std::string::npos);
    EXPECT_EQ(Shown().ByteCount, int64_t(file.size()));

    // A glyph the browsers were not measured for takes its outline's.
    form.edit1->SetText(QStringLiteral("〒"));
    Settle();
    const double outline = GlyphCoverage(U'〒', TCellShape::Plain);
    // Rules out a coverage near nothing, as a glyph that was not found would give.
    EXPECT_GT(outline, 0.1);
    // Worked out from the plain colour again, not from the one shown for the glyph before.
    EXPECT_EQ(Shown().Cell(3, 4), LookAlikeColour(plain, clWhite, outline));

    form.LookAlikeBox->setChecked(false);
    Settle();
    EXPECT_EQ(Shown().Cell(3, 4), plain);
    EXPECT_TRUE(ui.reports.empty());
}

// A glyph code page 932 lacks is held as a character reference, whose ink
// is no glyph's: 見た目の色 says so in the preview and in a box at the save
// and the copy, writes nothing, and keeps the picture and the settings.
TEST_F(PreviewTest, LookAlikeWithAGlyphOutsideTheCodePageIsReportedAndLosesNothing)
{
    Click(form.PreviewButton, {40, 16});
    form.LookAlikeBox->setChecked(true);
    form.SpinEdit1->SetValue(40);
    const struct {
        QString glyph;
        const char* message;
    } cases[] = {
        {QStringLiteral("😀"),
         "見た目の色: 「😀」(U+1F600) は字形の濃さが分からないため使えません (使える文字: "
         "コードページ 932 の文字)"},
        {QStringLiteral("ヷ"),
         "見た目の色: 「ヷ」(U+30F7) は字形の濃さが分からないため使えません (使える文字: "
         "コードページ 932 の文字)"},
        {QStringLiteral("€"),
         "見た目の色: 「€」(U+20AC) は字形の濃さが分からないため使えません (使える文字: "
         "コードページ 932 の文字)"},
    };
    for (const auto& c : cases) {
        ui.reports.clear();
        form.edit1->SetText(c.glyph);
        Settle();
        EXPECT_EQ(form.Preview->ByteCountLabel->text().toStdString(), c.message);
        EXPECT_EQ(Shown().N, 0);
        EXPECT_EQ(Save(), "");
        Click(form.CopyPageButton, {40, 16});
        ASSERT_EQ(ui.reports.size(), 2u);
        EXPECT_EQ(ui.reports[0], TApplication::ReportText(c.message));
        EXPECT_EQ(ui.reports[1], ui.reports[0]);
        EXPECT_NE(form.Image1->Picture().Graphic(), nullptr);
        EXPECT_EQ(form.edit1->Text(), c.glyph);
        EXPECT_EQ(form.SpinEdit1->Value(), 40);
        EXPECT_TRUE(form.LookAlikeBox->isChecked());
    }
    EXPECT_EQ(ui.dialogs, 0);

    // Without 見た目の色 the glyph is written as its reference, as before.
    form.LookAlikeBox->setChecked(false);
    Settle();
    EXPECT_EQ(Shown().N, 40);
    EXPECT_NE(Save().find("&#8364;"), std::string::npos);
}
