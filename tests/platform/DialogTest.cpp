/*
 * Runs the colour, file and message dialogs without a user. Each test gives its TInteraction a
 * handler through AnswerDialogs; the handler then runs while Execute or ShowMessage has the dialog
 * open, inspects or changes it, and returns the result. The tests then check what the wrapper kept
 * after confirming or cancelling.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "WindowTest.h"
#include "platform/ColorDialog.h"
#include "platform/FileDialog.h"

namespace {

QColorDialog& AsColorDialog(QDialog& d)
{
    // The cast to a reference throws std::bad_cast if some other dialog was opened, so a wrong
    // type can't go unnoticed.
    return dynamic_cast<QColorDialog&>(d);
}

TEST(ColorDialogTest, OpensOnItsLastConfirmedColourAndCancelChangesNothing)
{
    window_test::TInteraction ui;
    TColorDialog dialog;
    std::vector<QColor> opened;
    // Cancel after picking red: the colour stays black.
    ui.AnswerDialogs([&](QDialog& d) {
        opened.push_back(AsColorDialog(d).currentColor());
        AsColorDialog(d).setCurrentColor(Qt::red);
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Color(), clBlack);

    ui.AnswerDialogs([&](QDialog& d) {
        opened.push_back(AsColorDialog(d).currentColor());
        AsColorDialog(d).setCurrentColor(QColor(0x12, 0x34, 0x56));
        d.accept();
        return d.result();
    });
    // The same handler answers both calls, and the second one shows the colour that the first
    // confirmed.
    EXPECT_TRUE(dialog.Execute());
    // TColor keeps red in the low byte, so RGB 12 34 56 reads 0x563412.
    EXPECT_EQ(dialog.Color(), TColor(0x563412u));
    EXPECT_TRUE(dialog.Execute());
    // The second black proves that the cancelled red was not kept.
    const std::vector<QColor> expected{Qt::black, Qt::black, QColor(0x12, 0x34, 0x56)};
    EXPECT_EQ(opened, expected);
}

TEST(ColorDialogTest, KeepsItsCustomColoursOnlyWhenConfirmed)
{
    window_test::TInteraction ui;
    TColorDialog dialog;
    const auto setCustom = [&](QColor c, bool confirm) {
        // Captures by copy, so the handler holds no reference to the parameters of a finished
        // call.
        ui.AnswerDialogs([=](QDialog& d) {
            // Qt keeps custom colours in static storage shared by its colour dialogs, so the
            // wrapper has to keep its own copy.
            QColorDialog::setCustomColor(3, c);
            if (confirm)
                d.accept();
            else
                d.reject();
            return d.result();
        });
        dialog.Execute();
    };
    EXPECT_EQ(dialog.CustomColors()[3], clWhite);
    setCustom(Qt::green, true);
    EXPECT_EQ(dialog.CustomColors()[3], TColor::FromRgb(0, 255, 0));
    setCustom(Qt::blue, false);
    EXPECT_EQ(dialog.CustomColors()[3], TColor::FromRgb(0, 255, 0));
    // The next run shows them again, whatever another dialog left in Qt.
    QColor shown;
    // The cancelled run left blue in Qt's slot 3, so green can only come from the wrapper's own
    // colours.
    ui.AnswerDialogs([&](QDialog& d) {
        shown = QColorDialog::customColor(3);
        d.reject();
        return d.result();
    });
    dialog.Execute();
    EXPECT_EQ(shown, QColor(Qt::green));
}

TEST(FileDialogTest, FilterBecomesQtNameFilters)
{
    EXPECT_EQ(TFileDialog::QtNameFilters("HTML|*.htm;*.html"), QStringList{"HTML (*.htm *.html)"});
    // A semicolon separates patterns only after the bar; in the description it is plain text.
    EXPECT_EQ(TFileDialog::QtNameFilters("JPEG;BMP|*.jpg;*.bmp"), QStringList{"JPEG;BMP (*.jpg *.bmp)"});
    EXPECT_EQ(TFileDialog::QtNameFilters("A|*.a|B|*.b"), (QStringList{"A (*.a)", "B (*.b)"}));
    EXPECT_TRUE(TFileDialog::QtNameFilters("").isEmpty());
}

// Shared steps for the open and save dialogs. Choose installs a handler and then calls Execute, so
// startedWith and the optional filters are filled by the time it returns.
class FileDialogNames : public ::testing::Test {
protected:
    // Types the name into the prepared dialog and confirms it.
    template <class Dialog>
    bool Choose(Dialog& dialog, const QString& name, QStringList* filters = nullptr)
    {
        ui.AnswerDialogs([&](QDialog& d) {
            auto& fd = dynamic_cast<QFileDialog&>(d);
            EXPECT_TRUE(fd.testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_TRUE(fd.defaultSuffix().isEmpty());
            // value(0) gives an empty string when nothing is preselected, where indexing would
            // fail.
            startedWith = fd.selectedFiles().value(0);
            if (filters)
                *filters = fd.nameFilters();
            fd.selectFile(name);
            // accept is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's version still runs.
            static_cast<QDialog&>(fd).accept();  // the file dialog's own checks run
            return fd.result();
        });
        return dialog.Execute();
    }

    window_test::TInteraction ui;
    QTemporaryDir dir;
    QString startedWith;
};

TEST_F(FileDialogNames, SaveDialogTakesTheNameAsTypedAndStartsWithTheLastOne)
{
    TSaveDialog dialog;
    dialog.Filter = "HTML|*.htm;*.html";
    QStringList filters;
    const QString bare = dir.filePath("page");
    ASSERT_TRUE(Choose(dialog, bare, &filters));
    EXPECT_EQ(filters, QStringList{"HTML (*.htm *.html)"});
    EXPECT_EQ(dialog.FileName, bare.toStdString());

    // An existing file is taken without a question.
    QFile existing(dir.filePath("old.htm"));
    // Opening for writing creates the empty file, so the dialog meets a name that exists.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    ASSERT_TRUE(Choose(dialog, existing.fileName()));
    // The second run was opened with the name that the first one confirmed.
    EXPECT_EQ(startedWith, bare);
    EXPECT_EQ(dialog.FileName, existing.fileName().toStdString());

    ui.AnswerDialogs([](QDialog& d) {
        d.reject();
        return d.result();
    });
    EXPECT_FALSE(dialog.Execute());
    // Cancelling leaves the last confirmed name in place.
    EXPECT_EQ(dialog.FileName, existing.fileName().toStdString());
}

// The dialog must not insist on an existing file: the name comes back although nothing was
// created.
TEST_F(FileDialogNames, OpenDialogTakesTheNameOfAMissingFile)
{
    TOpenDialog dialog;
    dialog.Filter = "JPEG;BMP|*.jpg;*.bmp";
    const QString missing = dir.filePath("missing.jpg");
    ASSERT_TRUE(Choose(dialog, missing));
    EXPECT_EQ(dialog.FileName, missing.toStdString());
}

TEST(MessageDialogTest, ShowsTheTextUnderTheApplicationTitleWithOneOkButton)
{
    window_test::TInteraction ui;
    ui.AnswerDialogs([](QDialog& d) {
        auto& box = dynamic_cast<QMessageBox&>(d);
        EXPECT_EQ(box.windowTitle(), QString::fromStdString(Application().Title()));
        EXPECT_EQ(box.text(), QStringLiteral("Not a JPEG file: starts with $42 $4d"));
        EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box.parentWidget(), nullptr);  // centred on the screen
        return int(QMessageBox::Ok);
    });
    ShowMessage("Not a JPEG file: starts with $42 $4d");
    // The checks above run only inside the handler, so this count proves that a dialog was shown
    // at all.
    EXPECT_EQ(ui.dialogs, 1);
}

}  // namespace
