/*
 * Drives the program's main window through simulated mouse, key and dialog events and checks the
 * window's state and the saved page byte for byte. Most tests share a fixture that supplies the
 * shown form, a recorder of dialogs and error reports, and helpers for scrolling, clicking and
 * exporting. An answer for a modal dialog has to be installed before the click that opens it.
 * Frame positions are compared in two systems: the frame's own position counts from the visible
 * part of the scroll box, while Origin() counts from the picture's corner. The theme test and the
 * closing test build their own window, because one needs the palette changed first and the other
 * runs the message loop itself.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "WindowFixture.h"
#include "WindowTest.h"
#include "app/MainWindow.h"
#include "engine/PageOptions.h"
#include "engine/TextArtPage.h"
#include "platform/ColorDialog.h"
#include "platform/ComboBox.h"
#include "engine/Exceptions.h"
#include "platform/FileDialog.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/ScrollBox.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"

namespace {

using window_test::Click;
using window_test::Move;
using window_test::Press;
using window_test::Release;

// Written as bytes because the exported file is compared as raw Shift_JIS, while the Japanese
// literals elsewhere in these tests reach the window as Unicode. One cell is therefore two bytes
// in the file.
const std::string Glyph = "\x81\x9C";  // "●" in code page 932

// gtest constructs a new fixture object for each TEST_F, so nothing stored in it carries over from
// one test to the next. The 600 x 500 picture exceeds the 329 x 257 scroll box by more than 100
// pixels each way, which the scrolling tests rely on.
class MainWindowTest : public TWindowFixture {
protected:
    // A picture larger than the box, so it scrolls both ways.
    void LoadLargePicture() { ShowPlain(600, 500); }
};

TEST_F(MainWindowTest, StartsWithEveryControlInPlaceAndItsDefaults)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ＫＯＲＩＮＡ"));
    // The window's start places, the one table of them (WindowGrowsTest
    // takes them to larger sizes). Offscreen windows have no frame: the
    // outer size is the client size. 104 pixels wider than the first
    // layout, for the column of the cells' pixel count at 464, and two rows
    // taller for the page's options.
    EXPECT_EQ(form.frameGeometry(), QRect(126, 72, 570, 460));
    EXPECT_EQ(form.font().pixelSize(), 12);
    // Without the Windows font its substitute is used (fontconfig alone
    // would pick a Latin font).
    const QString expected = QFontDatabase::hasFamily(QStringLiteral("ＭＳ Ｐゴシック"))
                                 ? QStringLiteral("ＭＳ Ｐゴシック")
                                 : QStringLiteral("IPAPGothic");
    EXPECT_EQ(form.font().family(), expected);
    // font() gives the family that was asked for and QFontInfo the one that was actually matched.
    // Both are compared, since a request for an absent family would pass the first check and still
    // be drawn in another font.
    EXPECT_EQ(QFontInfo(form.font()).family(), expected);

    // Geometry is relative to the parent, so the entries for Image1 and Shape1 count from the
    // scroll box's view and not from the window. Shape1's 48, 24 equals the Origin() checked at
    // the end only because nothing is scrolled yet.
    const struct {
        QWidget* control;
        QRect bounds;
    } places[] = {
        {form.ScrollBox1, {8, 8, 329, 257}},
        {form.Image1, {0, 0, 256, 256}},
        {form.Shape1, {48, 24, 32, 32}},
        {form.Button1, {360, 16, 81, 33}},
        {form.Button2, {360, 56, 81, 33}},
        {form.Button3, {360, 96, 81, 33}},
        {form.edit1, {360, 144, 49, 20}},
        {form.SpinEdit1, {360, 200, 89, 21}},
        {form.Shape2, {384, 264, 25, 25}},
        {form.findChild<QProgressBar*>("ProgressBar1"), {16, 280, 313, 17}},
        {form.Edit2, {80, 312, 169, 20}},
        {form.PixelsPerCellEdit, {464, 200, 89, 21}},
        {form.WholePictureButton, {464, 256, 81, 33}},
        {form.PhraseEdit, {464, 312, 89, 20}},
        {form.MaxBytesEdit, {452, 368, 57, 21}},
        {form.AboutButton, {528, 16, 25, 25}},
        {form.SavePictureButton, {464, 56, 81, 33}},
        {form.PictureScaleEdit, {464, 100, 41, 21}},
        {form.GlyphSetBox, {96, 394, 153, 22}},
    };
    for (const auto& place : places)
        EXPECT_EQ(place.control->geometry(), place.bounds) << place.control->metaObject()->className();

    EXPECT_EQ(form.Button1->text(), QStringLiteral("画像読み込み"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("HTMLで保存"));
    EXPECT_EQ(form.Button3->text(), QStringLiteral("終了"));
    EXPECT_EQ(form.SavePictureButton->text(), QStringLiteral("画像で保存"));
    EXPECT_EQ(form.PictureScaleEdit->text(), QStringLiteral("1"));
    EXPECT_EQ(form.PictureScaleEdit->MinValue(), 1);
    EXPECT_EQ(form.PictureScaleEdit->MaxValue(), 8);
    EXPECT_EQ(form.SavePictureDialog->Filter, "PNG|*.png");
    const struct {
        QLabel* label;
        const char* caption;
        QPoint at;
    } labels[] = {
        {form.Label1, "マスの数", {360, 232}},
        {form.Label2, "文字(全角1文字)", {360, 176}},
        {form.Label3, "タイトル", {32, 320}},
        {form.Label4, "バックカラー", {368, 304}},
        {form.PixelsPerCellLabel, "ピクセル/マス", {464, 232}},
        {form.PhraseLabel, "文字列", {464, 296}},
        {form.MaxBytesLabel, "上限 KB", {512, 372}},
        {form.PictureScaleLabel, "倍", {508, 104}},
        {form.GlyphSetLabel, "字形を選ぶ", {16, 398}},
    };
    for (const auto& entry : labels) {
        EXPECT_EQ(entry.label->text(), QString::fromUtf8(entry.caption));
        EXPECT_EQ(entry.label->pos(), entry.at);
        // A label as large as its size hint fits its text exactly, so a changed caption or font
        // must change the size with it. The corner pixel read next is background and not text.
        EXPECT_EQ(entry.label->size(), entry.label->sizeHint()) << entry.caption;
        EXPECT_EQ(entry.label->grab().toImage().pixelColor(0, 0), QColor(Qt::yellow)) << entry.caption;
    }

    // No graphic exists until a picture is loaded or an export runs.
    // ExportBeforeAnyPictureReadsAWhiteViewAndBlackBeyond shows the export putting a white bitmap
    // here.
    EXPECT_EQ(form.Image1->Picture().Graphic(), nullptr);
    EXPECT_TRUE(form.Image1->AutoSize());
    EXPECT_EQ(form.Shape1->BrushStyle(), TBrushStyle::bsClear);
    EXPECT_EQ(form.Shape1->PenMode(), TPenMode::pmNot);
    EXPECT_EQ(form.Shape1->PenWidth(), 2);
    EXPECT_EQ(form.Shape1->PenColor(), clRed);
    EXPECT_EQ(form.Shape2->PenColor(), clBlack);
    EXPECT_EQ(form.Shape2->PenWidth(), 1);
    EXPECT_EQ(form.Shape2->BrushColor(), clWhite);
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("32"));
    // The range does not limit what is being typed: a smaller number counts until the spinner
    // loses the focus. The length limit of 2 keeps typed numbers at 99 or below.
    EXPECT_EQ(form.SpinEdit1->MinValue(), 32);
    EXPECT_EQ(form.SpinEdit1->MaxValue(), 99);
    EXPECT_EQ(form.SpinEdit1->maxLength(), 2);
    // 字形を選ぶ and マスの背景色 start off: the page is the plain one.
    EXPECT_EQ(form.GlyphSetBox->currentText(), QString());
    EXPECT_TRUE(form.GlyphSetBox->isEditable());
    EXPECT_EQ(form.GlyphSetBox->count(), 3);
    EXPECT_EQ(form.CellBackgroundBox->text(), QStringLiteral("マスの背景色"));
    EXPECT_FALSE(form.CellBackgroundBox->isChecked());
    EXPECT_EQ(form.edit1->Text(), QStringLiteral("●"));
    EXPECT_EQ(form.edit1->MaxLength(), 2);
    QStringList items;
    for (int i = 0; i < form.edit1->count(); ++i)
        items << form.edit1->itemText(i);
    EXPECT_EQ(items, QStringList({"●", "■", "★", "▲", "▼", "◆"}));
    EXPECT_EQ(form.Edit2->text(), QString());
    EXPECT_EQ(form.ProgressBar1->Min(), 0);
    // 100 is only the value before the first export. An export sets the maximum to the number of
    // rows, 32 with the start values.
    EXPECT_EQ(form.ProgressBar1->Max(), 100);
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    // The first entry as ever; every kind the loader reads has an entry.
    const QStringList filters = TFileDialog::QtNameFilters(form.OpenDialog1->Filter);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.first(), QStringLiteral("JPEG;BMP (*.jpg *.bmp)"));
    // filter() keeps the entries that contain the pattern, so a file kind may be listed in any
    // entry of the dialog's filter and need not be in the first.
    for (const char* pattern : {"*.png", "*.gif", "*.webp", "*.tif", "*.tiff", "*.jpeg", "*.jpe", "*.jfif"})
        EXPECT_TRUE(filters.filter(QString::fromLatin1(pattern)).size() >= 1) << pattern;
    EXPECT_EQ(form.SaveDialog1->Filter, "HTML|*.htm;*.html");
    EXPECT_EQ(form.ColorDialog1->Color(), clBlack);
    EXPECT_EQ(Origin(), QPoint(48, 24));
}

// Under a dark theme (a dark palette on the whole program, as a platform
// theme sets it) the eight yellow labels keep their yellow and their text
// stays dark on it: a light text colour does not read on yellow.
TEST(WindowThemeTest, TheYellowLabelsReadUnderADarkTheme)
{
    // The palette belongs to the whole program, so it is saved here and put back at the end, or
    // later tests would run dark. The checks below are EXPECTs, which do not leave the function,
    // so a failing one still reaches the restore.
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2D, 0x2D, 0x2D));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(dark);
    {
        // The form is built after the palette is set, so it starts up under the dark theme. The
        // inner block destroys it before the old palette returns, so it never sees the change
        // back.
        TForm1 form;
        window_test::ShowActive(&form);
        QLabel* const labels[] = {
            form.Label1,    form.Label2,      form.Label3,       form.Label4, form.PixelsPerCellLabel,
            form.ZoomLabel, form.PhraseLabel, form.MaxBytesLabel};
        for (QLabel* label : labels) {
            const QImage shown = label->grab().toImage();
            EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::yellow)) << label->text().toStdString();
            // The darkest pixel is the text's: near black, far from the yellow.
            int darkest = 255;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    darkest = std::min(darkest, qGray(shown.pixel(x, y)));
            // qGray weighs red, green and blue 11, 16 and 5 over 32. Yellow comes to 215 and the
            // theme's text colour 0xEE to 238, so a value under 80 needs dark text really painted
            // on the label. A label with light text fails, and so does one with no text drawn.
            EXPECT_LT(darkest, 80) << label->text().toStdString();
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        }
    }
    QApplication::setPalette(before);
}

TEST_F(MainWindowTest, TabVisitsButtonsSpinnerTitleAndGlyphThenTheCellsControls)
{
    EXPECT_EQ(QApplication::focusWidget(), form.Button1);
    // The list ends on Button1, where it began, which proves that the Tab ring holds exactly these
    // 22 controls. ScrollBox1 can take the focus from a press, yet it is not a Tab stop.
    const QWidget* expected[] = {form.Button2,
                                 form.Button3,
                                 form.SpinEdit1,
                                 form.Edit2,
                                 form.edit1,
                                 form.PixelsPerCellEdit,
                                 form.WholePictureButton,
                                 form.ZoomBox,
                                 form.SquareCellsBox,
                                 form.OpenAfterSaveBox,
                                 form.CopyPageButton,
                                 form.PreviewButton,
                                 form.PhraseEdit,
                                 form.LookAlikeBox,
                                 form.MaxBytesEdit,
                                 form.AboutButton,
                                 form.SavePictureButton,
                                 form.PictureScaleEdit,
                                 form.GlyphSetBox,
                                 form.CellBackgroundBox,
                                 form.AnimateBox,
                                 form.Button1};
    for (const QWidget* next : expected) {
        // The key goes to whichever control has the focus now, not to the expected one. One
        // control out of order therefore also makes later comparisons fail, and the first failure
        // is the one to look at.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << QApplication::focusWidget()->metaObject()->className()
                                                     << " instead of " << next->metaObject()->className();
    }
}

// The keys are named on what they act on; the ? button and F1 show the name, version and licence, leaving the
// settings as they were.
TEST_F(MainWindowTest, TooltipsNameTheKeysAndTheAboutBoxComesFromF1AndTheQuestionMark)
{
    const struct {
        QWidget* control;
        std::vector<const char*> keys;
    } tips[] = {
        {form.PreviewButton, {"Ctrl+P"}},
        {form.CopyPageButton, {"Ctrl+C"}},
        {form.ScrollBox1, {"矢印キー", "Shift+矢印キー", "Home", "Ctrl+ホイール"}},
        {form.ZoomBox, {"Ctrl+ホイール"}},
        {form.AboutButton, {"F1"}},
    };
    for (const auto& tip : tips)
        for (const char* key : tip.keys)
            EXPECT_TRUE(tip.control->toolTip().contains(QString::fromUtf8(key)))
                << tip.control->metaObject()->className() << ": " << key;

    // Its place clear of the others is CellsWindowTest's.

    form.SpinEdit1->SetValue(40);
    // Collects the text of each dialog that opens. A dialog that is not a message box adds an
    // empty string, so it still counts and then fails the text checks instead of passing
    // unnoticed.
    QStringList shown;
    ui.AnswerDialogs([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        shown << (box ? box->text() : QString());
        return int(QDialog::Accepted);
    });
    Click(form.AboutButton, {12, 12});
    QCoreApplication::processEvents();
    form.ScrollBox1->setFocus();
    QTest::keyClick(&form, Qt::Key_F1);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 2);
    for (const QString& text : shown) {
        EXPECT_TRUE(text.contains(QStringLiteral("ＫＯＲＩＮＡ"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(KORINA_VERSION))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("MIT"))) << text.toStdString();
    }
    // 40 was set before the boxes opened because it differs from the start value of 32. A reset of
    // the settings would show here.
    EXPECT_EQ(form.SpinEdit1->Value(), 40);
    EXPECT_TRUE(ui.reports.empty());
}

// A press outside the frame moves the frame's top left corner to the pointer, and the scroll
// position is added to get the place in the picture. Scrolled by 100, 0, a press at 200, 150
// leaves the frame at 200, 150 in the view and gives an Origin() of 300, 150.
TEST_F(MainWindowTest, PressOnThePicturePlacesTheFrameAtEveryScrollPosition)
{
    LoadLargePicture();
    const int hMax = form.ScrollBox1->HorzScrollBar().Maximum();
    const int vMax = form.ScrollBox1->VertScrollBar().Maximum();
    // These are ASSERTs because the scroll positions below include 100 each way. With a shorter
    // range ScrollTo could not reach them and the sums would be checked at the wrong place.
    ASSERT_GT(hMax, 100);
    ASSERT_GT(vMax, 100);
    const QPoint scrolls[] = {{0, 0}, {100, 0}, {0, 100}, {hMax, vMax}};
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    for (QPoint scroll : scrolls) {
        for (Qt::MouseButton button : buttons) {
            ScrollTo(scroll.x(), scroll.y());
            // A point of the viewport away from the frame.
            const QPoint viewportPoint =
                form.Shape1->geometry().contains(200, 150) ? QPoint(10, 200) : QPoint(200, 150);
            // Within one scroll position the two points take turns: once the frame stands at 200,
            // 150, the next press goes to 10, 200. A press inside the frame would start a drag and
            // leave it where it is.
            Click(Viewport(), viewportPoint, button);
            EXPECT_EQ(form.Shape1->pos(), viewportPoint) << button;
            EXPECT_EQ(Origin(), viewportPoint + scroll) << button;
            EXPECT_EQ(form.Shape1->size(), QSize(32, 32));
        }
    }
}

TEST_F(MainWindowTest, PressInsideTheFrameStartsADragAndDoesNotPlaceIt)
{
    Press(form.Shape1, {16, 16});
    // The press alone starts the drag, before any movement, and the release on the frame ends it.
    // Without a move between them the origin must not change by even a pixel.
    EXPECT_TRUE(form.FrameDragging());
    EXPECT_EQ(Origin(), QPoint(48, 24));
    Release(form.Shape1, {16, 16});
    EXPECT_FALSE(form.FrameDragging());
    EXPECT_EQ(Origin(), QPoint(48, 24));
}

TEST_F(MainWindowTest, DragMovesTheFrameWithThePointerAtAnyScrollAndWithAnyButton)
{
    LoadLargePicture();
    const QPoint scrolls[] = {{0, 0}, {120, 70}};
    const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    for (QPoint scroll : scrolls) {
        for (Qt::MouseButton button : buttons) {
            ScrollTo(scroll.x(), scroll.y());
            Click(Viewport(), {60, 60});
            const QPoint before = Origin();
            // The grab point is converted to window coordinates and the events go to the window,
            // not to the frame. The frame moves under the pointer during the drag, so coordinates
            // relative to it would shift with every step. This way Qt also decides itself which
            // widget receives each event.
            const QPoint grab = form.Shape1->mapTo(&form, QPoint(5, 5));
            QTest::mousePress(form.windowHandle(), button, {}, grab);
            QTest::mouseMove(form.windowHandle(), grab + QPoint(4, 1));
            QTest::mouseMove(form.windowHandle(), grab + QPoint(10, 5));
            QTest::mouseRelease(form.windowHandle(), button, {}, grab + QPoint(10, 5));
            // Both moves are pointer positions measured from the grab point, so they do not add
            // up: 4, 1 followed by 10, 5 ends at 10, 5 and not at 14, 6. The scroll position must
            // stay as it was.
            EXPECT_EQ(Origin(), before + QPoint(10, 5)) << button;
            EXPECT_EQ(HorzPosition(), scroll.x());
            EXPECT_FALSE(form.FrameDragging());
        }
    }
    // With the left button held the frame follows the pointer out of the
    // box, to the left of and above the picture too.
    ScrollTo(0, 0);
    Click(Viewport(), {60, 60});
    const QPoint grab = form.Shape1->mapTo(&form, QPoint(0, 0));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, grab);
    QTest::mouseMove(form.windowHandle(), grab - QPoint(100, 90));
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, grab - QPoint(100, 90));
    // The origin may be negative: 60 - 100 is -40 and 60 - 90 is -30. Code that reads pixels under
    // the frame has to cope with places outside the picture.
    EXPECT_EQ(Origin(), QPoint(-40, -30));
}

TEST_F(MainWindowTest, OnlyTheLeftButtonDragsTheFrameOnceThePointerLeavesIt)
{
    // Press inside the frame, a small move (the frame follows), then the
    // pointer jumps 100 pixels to the right, off the frame, and is released.
    const struct {
        Qt::MouseButton button;
        QPoint origin;  // after the release
        bool dragging;
    } cases[] = {
        {Qt::LeftButton, {163, 62}, false},
        // The frame gets neither the jump nor the release: it stays, and its
        // drag goes on until a release on it.
        {Qt::RightButton, {63, 62}, true},
        {Qt::MiddleButton, {63, 62}, true},
    };
    for (const auto& c : cases) {
        // 60, 60 is outside the frame in every round, so the press places the frame instead of
        // grabbing it. At the start the frame covers 48 to 79 by 24 to 55, and afterwards it
        // stands at 163, 62 or 63, 62.
        Click(Viewport(), {60, 60}, c.button);
        ASSERT_EQ(Origin(), QPoint(60, 60));
        const QPoint grab = form.Shape1->mapTo(&form, QPoint(16, 16));
        QTest::mousePress(form.windowHandle(), c.button, {}, grab);
        QTest::mouseMove(form.windowHandle(), grab + QPoint(3, 2));
        EXPECT_EQ(Origin(), QPoint(63, 62)) << c.button;
        // The jump is counted from the grab point like the small move before it. With the left
        // button the frame goes from 60, 60 to 163, 62, whereas with the others it keeps the 63,
        // 62 of the small move.
        QTest::mouseMove(form.windowHandle(), grab + QPoint(103, 2));
        QTest::mouseRelease(form.windowHandle(), c.button, {}, grab + QPoint(103, 2));
        EXPECT_EQ(Origin(), c.origin) << c.button;
        EXPECT_EQ(form.FrameDragging(), c.dragging) << c.button;

        // Ends the drag that is still going on after the right and middle buttons, so that the
        // next round starts clean. The pointer returns to 16, 16 in the frame, the very point
        // where it was grabbed, so the move has no distance and the origin stays.
        Move(form.Shape1, {16, 16});
        Click(form.Shape1, {16, 16}, c.button);
        EXPECT_FALSE(form.FrameDragging()) << c.button;
        EXPECT_EQ(Origin(), c.origin) << c.button;
    }
}

TEST_F(MainWindowTest, ScrollRangeGrowsWhenTheFrameLeavesThePictureToTheRight)
{
    EXPECT_EQ(form.ScrollBox1->HorzScrollBar().Maximum(), 0);
    Click(Viewport(), {250, 100});
    const QPoint grab = form.Shape1->mapTo(&form, QPoint(2, 2));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, grab);
    QTest::mouseMove(form.windowHandle(), grab + QPoint(60, 0));
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, grab + QPoint(60, 0));
    ASSERT_EQ(Origin(), QPoint(310, 100));
    // The scrolled area reaches to the frame's right edge, 310 + 32 = 342, once that lies beyond
    // the 256 pixel picture. The maximum is that width less the visible width, so before the drag,
    // when all of it fitted, it was 0.
    EXPECT_EQ(form.ScrollBox1->HorzScrollBar().Maximum(), 310 + 32 - Viewport()->width());
    // Scrolled to the end, the frame is in view over the same pixels.
    ScrollTo(form.ScrollBox1->HorzScrollBar().Maximum(), 0);
    EXPECT_EQ(Origin(), QPoint(310, 100));
    EXPECT_EQ(form.Shape1->x() + 32, Viewport()->width());
}

TEST_F(MainWindowTest, SpinnerSizesTheFrameAndIsPutBackIntoRangeWhenLeft)
{
    // Clears the field and then types key by key, so the window sees every state in between: "33"
    // passes through empty and 3 first. Focus is given with the mouse reason, as a click into the
    // field would give it.
    const auto retype = [&](const QString& keys) {
        form.SpinEdit1->setFocus(Qt::MouseFocusReason);
        form.SpinEdit1->selectAll();
        QTest::keyClick(form.SpinEdit1, Qt::Key_Delete);
        QTest::keyClicks(form.SpinEdit1, keys);
    };
    retype("5");
    // The frame follows the typed number at once, even below the minimum of 32. The value is put
    // back into range only when the spinner loses the focus.
    EXPECT_EQ(form.Shape1->size(), QSize(5, 5));
    EXPECT_EQ(Origin(), QPoint(48, 24));
    // A press on the swatch leaves the focus where it is.
    ui.AnswerDialogs([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    Click(form.Shape2, {12, 12});
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("5"));
    EXPECT_EQ(form.Shape1->size(), QSize(5, 5));
    // A press on the picture gives the view the focus, for the frame's
    // keys: the spinner is left, as a click elsewhere leaves it.
    Click(Viewport(), {150, 150});
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("32"));
    EXPECT_EQ(form.Shape1->size(), QSize(32, 32));
    retype("5");
    Click(form.Edit2, {5, 5});
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("32"));
    EXPECT_EQ(form.Shape1->size(), QSize(32, 32));

    retype("");
    // An empty field gives no size, so the frame keeps the last one. Leaving the field empty is
    // also the one case where no number is put back.
    EXPECT_EQ(form.Shape1->size(), QSize(32, 32));
    QTest::keyClick(form.SpinEdit1, Qt::Key_Tab);
    EXPECT_EQ(form.SpinEdit1->text(), QString());

    retype("99");
    Click(form.SpinEdit1->UpButton(), {5, 3});
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("99"));
    EXPECT_EQ(form.Shape1->size(), QSize(99, 99));
    retype("33");
    // The first key steps from 33 to 32 and the second stops at the minimum. The up button above
    // stops at 99 in the same way.
    QTest::keyClick(form.SpinEdit1, Qt::Key_Down);
    QTest::keyClick(form.SpinEdit1, Qt::Key_Down);
    EXPECT_EQ(form.SpinEdit1->text(), QStringLiteral("32"));
    EXPECT_EQ(form.Shape1->size(), QSize(32, 32));
}

TEST_F(MainWindowTest, ColourDialogOpensBlackAndOnlyAConfirmationSetsTheSwatch)
{
    std::vector<QColor> opened;
    const auto answer = [&](QColor pick, bool confirm) {
        // pick and confirm are captured by value, because answer() has returned by the time the
        // dialog opens. opened lives in the test's scope and can be captured by reference. The
        // cast to a reference throws if some other dialog appears.
        ui.AnswerDialogs([&opened, pick, confirm](QDialog& dialog) {
            auto& colors = dynamic_cast<QColorDialog&>(dialog);
            opened.push_back(colors.currentColor());
            colors.setCurrentColor(pick);
            if (confirm)
                dialog.accept();
            else
                dialog.reject();
            return dialog.result();
        });
    };
    answer(Qt::red, false);
    Click(form.Shape2, {12, 12}, Qt::RightButton);
    EXPECT_EQ(form.Shape2->BrushColor(), clWhite);
    answer(Qt::black, true);
    Click(form.Shape2, {0, 0}, Qt::MiddleButton);
    EXPECT_EQ(form.Shape2->BrushColor(), TColor(0x00000000u));
    answer(QColor(0x11, 0x22, 0x33), true);
    Click(form.Shape2, {24, 24});
    // TColor keeps red in the lowest byte, so the pick 11, 22, 33 is stored as 0x00332211. The
    // pixel check that follows shows that the order is turned back for drawing.
    EXPECT_EQ(form.Shape2->BrushColor(), TColor(0x00332211u));
    EXPECT_EQ(form.Shape2->grab().toImage().pixelColor(12, 12), QColor(0x11, 0x22, 0x33));
    const std::vector<QColor> expected{Qt::black, Qt::black, Qt::black};
    // The second opening shows black although red was selected in the first, so a cancelled pick
    // is not carried over into the next dialog.
    EXPECT_EQ(opened, expected);
}

// Each page setting with a control in its description has that control in
// the window, named as the description names it (the web page's element
// too), with the spinner's range in the description's unit; and the page's
// inputs read every one of them: a value set in each control reaches them.
TEST_F(MainWindowTest, EveryPageSettingHasItsControlAsItsDescriptionSays)
{
    for (const TPageOption& option : PageOptions()) {
        // An empty control name marks a setting that has no control in the window, and such
        // settings are skipped here and in the final comparison.
        if (*option.control == '\0')
            continue;
        QWidget* control = form.findChild<QWidget*>(QString::fromUtf8(option.control));
        ASSERT_NE(control, nullptr) << option.key << ": no control " << option.control;
        // Picks the value by the kind of control, each time one that differs from the start value.
        // A spinner gets one step above its minimum, in the unit it displays. dynamic_cast also
        // succeeds for a base class, so TComboBox is tried before the general QComboBox. A page
        // setting with a new kind of control needs its own branch here, or the last one fails the
        // test.
        if (auto* spinner = dynamic_cast<TSpinEdit*>(control)) {
            EXPECT_EQ(spinner->MinValue(), option.least / option.unit) << option.key;
            EXPECT_EQ(spinner->MaxValue(), option.most / option.unit) << option.key;
            spinner->SetValue(int32_t(option.least / option.unit + 1));
        } else if (auto* box = dynamic_cast<QCheckBox*>(control)) {
            EXPECT_EQ(box->text().toStdString(), option.caption) << option.key;
            box->setChecked(!box->isChecked());
        } else if (auto* glyphBox = dynamic_cast<TComboBox*>(control)) {
            glyphBox->SetText(QStringLiteral("■"));
        } else if (auto* setBox = dynamic_cast<QComboBox*>(control)) {
            setBox->setEditText(QStringLiteral("図形"));  // 字形を選ぶ
        } else if (auto* field = dynamic_cast<QLineEdit*>(control)) {
            field->setText(QStringLiteral("雨"));
        } else if (auto* swatch = dynamic_cast<TShape*>(control)) {
            swatch->SetBrushColor(clRed);
        } else {
            ADD_FAILURE() << option.key << ": a control the window does not read";
        }
    }
    // The inputs are read once, after all controls were changed. A setting that still equals its
    // default in TPageSettings was therefore not taken from its control.
    const TExportInputs inputs = form.PageInputs();
    const TPageSettings start;
    for (const TPageOption& option : PageOptions())
        if (*option.control != '\0')
            EXPECT_NE(PageOptionValue(option, inputs), PageOptionValue(option, start)) << option.key;
}

TEST_F(MainWindowTest, SavedFileOfTheStartValuesIsExact)
{
    std::vector<int> positions;
    QObject::connect(form.ProgressBar1, &TProgressBar::Changed, &form,
                     [&](int, int, int position) { positions.push_back(position); });
    const std::string file = ExportToFile();

    std::string expected =
        "<HTML>\r\n"
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
        "<TITLE></TITLE>\r\n<BODY BGCOLOR=\"#FFFFFF\">\r\n<CENTER>\r\n<FONT SIZE=\"1\">\r\n"
        "<font color=\"#FFFFFF\">";
    // The view is all white, so one font tag covers the whole page and no colour change interrupts
    // the rows. Each row is 32 glyphs of two bytes plus the six bytes of the line end, 70 in all.
    for (int row = 0; row < 32; ++row) {
        for (int cell = 0; cell < 32; ++cell)
            expected += Glyph;
        expected += "<BR>\r\n";
    }
    expected += "</font></FONT></CENTER></BODY></HTML>\r\n";
    EXPECT_EQ(file, expected);
    EXPECT_EQ(ui.dialogs, 1);
    EXPECT_EQ(form.ProgressBar1->Max(), 32);
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    EXPECT_EQ(positions.back(), 0);
    // The highest position is 31, one below the maximum of 32, so the bar counts rows from 0 and
    // is not shown full. It goes back to 0 at the end, ready for the next export.
    EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), 31);
}

TEST_F(MainWindowTest, ExportBeforeAnyPictureReadsAWhiteViewAndBlackBeyond)
{
    Click(Viewport(), {240, 240});
    form.Edit2->setText(QStringLiteral("題"));
    form.edit1->SetText(QStringLiteral("★"));
    const std::string file = ExportToFile();

    // Stands for the picture the export should see. The frame at 240 covers 240 to 271, so only
    // the first 16 columns and rows lie inside the 256 pixel area. The rest is Invalid, which the
    // page writes as #000000.
    const TReadPixel plane = [](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < 256 && y < 256 ? clWhite : TColor::Invalid();
    };
    // The expected page comes from the page builder itself, so this comparison tests what the
    // window hands over: origin, size, glyph, title and background. The title and glyph must
    // arrive as code page 932 bytes. The searches below check the text itself, independently of
    // the builder.
    const TTextArtPage page = BuildTextArtPage(plane, 240, 240, 32, "\x81\x9A", "\x91\xE8", clWhite);
    std::string expected = page.Header;
    for (const std::string& line : page.Lines)
        expected += line;
    expected += page.Footer;
    EXPECT_EQ(file, expected);
    EXPECT_NE(file.find("<TITLE>\x91\xE8</TITLE>"), std::string::npos);
    // rfind with position 0 can match only at the very start of the file, so npos means that the
    // file does not begin with the picture's text.
    EXPECT_EQ(file.rfind("<font color=\"#FFFFFF\">\x81\x9A", 0), std::string::npos);  // header first
    EXPECT_NE(file.find("<FONT SIZE=\"1\">\r\n<font color=\"#FFFFFF\">\x81\x9A"), std::string::npos);
    EXPECT_NE(file.find("</font><font color=\"#000000\">"), std::string::npos);

    // The view now holds and shows the white 256 x 256 area.
    auto* bitmap = dynamic_cast<TBitmap*>(form.Image1->Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(QSize(bitmap->Width(), bitmap->Height()), QSize(256, 256));
    EXPECT_EQ(form.Image1->size(), QSize(256, 256));
    EXPECT_EQ(form.Image1->grab().toImage().pixelColor(10, 200), QColor(Qt::white));
}

TEST_F(MainWindowTest, CancelledSaveLeavesNoFile)
{
    ui.AnswerDialogs([](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    });
    Click(form.Button2, {40, 16});
    // The save dialog was opened once and refused. Cancelling counts as an ordinary end: no file,
    // no error report and the bar at 0.
    EXPECT_EQ(ui.dialogs, 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(MainWindowTest, ButtonClickTakesTheFocusFromTheSpinnerBeforeItsHandler)
{
    form.SpinEdit1->setFocus(Qt::MouseFocusReason);
    form.SpinEdit1->selectAll();
    QTest::keyClicks(form.SpinEdit1, "7");
    ASSERT_EQ(form.Shape1->size(), QSize(7, 7));
    QString spinnerText;
    ui.AnswerDialogs([&](QDialog& dialog) {
        // Read from within the dialog, while the button's handler is still running. 32 here proves
        // that the spinner lost the focus and corrected its 7 before the handler began. The bar's
        // maximum of 32 below shows that the export used the corrected size.
        spinnerText = form.SpinEdit1->text();
        dialog.reject();
        return dialog.result();
    });
    Click(form.Button2, {40, 16});
    EXPECT_EQ(spinnerText, QStringLiteral("32"));
    EXPECT_EQ(form.ProgressBar1->Max(), 32);
    EXPECT_EQ(QApplication::focusWidget(), form.Button2);
}

TEST_F(MainWindowTest, HandlerErrorReachesTheDefaultReportAndTheProgramGoesOn)
{
    // An icon is a graphic but not a bitmap, so the export raises an error. No dialog is counted,
    // so the error comes before the save dialog, but the bar's maximum is already 32, so the bar
    // is set up before the picture is looked at.
    form.Image1->Picture().SetGraphic(std::make_unique<TIcon>());
    Click(form.Button2, {40, 16});
    EXPECT_EQ(ui.dialogs, 0);
    ASSERT_EQ(ui.reports.size(), 1u);
    EXPECT_EQ(ui.reports[0], std::string(Messages::NoBitmap) + ".");
    EXPECT_EQ(form.ProgressBar1->Max(), 32);
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    // The window still works.
    Click(Viewport(), {150, 150});
    EXPECT_EQ(Origin(), QPoint(150, 150));
}

TEST_F(MainWindowTest, CoordinateOverflowRaisesAndKeepsWhatWasAlreadySet)
{
    LoadLargePicture();
    ScrollTo(0, 10);
    const int32_t top = form.Shape1->Top();
    // The handler is called directly to pass a coordinate that no pointer could produce. The
    // scroll offset is taken from each coordinate: 70 - 0 fits, but INT32_MIN - 10 does not, which
    // is why the box was scrolled down by 10. Left is set before the vertical sum fails, so it
    // keeps its new value while Top stays.
    EXPECT_THROW(form.Image1MouseDown(form.Image1, TMouseButton::mbLeft, 0, 70, INT32_MIN), EIntOverflow);
    EXPECT_EQ(form.Shape1->Left(), 70);
    EXPECT_EQ(form.Shape1->Top(), top);
}

// Closing by the exit button and by the close box both end the message loop.
TEST(MainWindowCloseTest, ExitButtonAndCloseBoxEndTheMessageLoop)
{
    for (bool closeBox : {false, true}) {
        TForm1 form;
        window_test::ShowActive(&form);
        // The timer delays the close until exec() is running, since a quit requested before the
        // loop starts would not end it.
        QTimer::singleShot(0, &form, [&] {
            if (closeBox) {
                // What the window system sends for the close box.
                QCloseEvent close;
                QCoreApplication::sendEvent(form.windowHandle(), &close);
            } else
                window_test::Click(form.Button3, {40, 16});
        });
        // A loop that does not end fails the test instead of hanging it.
        QTimer::singleShot(window_test::WaitMs, &form, [] { QCoreApplication::exit(1); });
        // An ordinary quit returns 0 and the time limit returns 1, so the result tells the two
        // apart. Both timers have the form as their context, so a limit still pending is dropped
        // with the form and cannot end the second round's loop.
        EXPECT_EQ(QApplication::exec(), 0) << closeBox;
        EXPECT_FALSE(form.isVisible());
    }
}

}  // namespace

// The bar's view is painted at most every few milliseconds, but always ends
// showing the bar's last state.
TEST_F(MainWindowTest, ProgressViewCatchesUpWithTheBar)
{
    // form.ProgressBar1 holds the values, and the QProgressBar of the same name is the widget that
    // shows them. The two are compared because the widget may lag behind.
    auto* view = form.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_NE(view, nullptr);
    // Raised above the start maximum of 100 so that position 150 lies within the range.
    form.ProgressBar1->SetMax(200);
    for (int position = 1; position <= 150; ++position)
        form.ProgressBar1->SetPosition(position);
    // Right after the loop the widget may still show an earlier position. qWaitFor runs the event
    // loop until the delayed update arrives, where a direct comparison could fail.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->value() == 150 && view->maximum() == 200; }, window_test::WaitMs));
    // A single change back to 0, as at the end of an export, must also reach the widget although
    // no further change follows to push it through.
    form.ProgressBar1->SetPosition(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->value() == 0; }, window_test::WaitMs));
}
