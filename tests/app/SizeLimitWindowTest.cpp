// 上限 KB in the window: the spinner's start and place, a limit the save,
// the copy and the preview meet, and one they cannot, reported the
// window's way while the picture and the settings stay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "WindowTest.h"
#include "app/MainWindow.h"
#include "app/PreviewWindow.h"
#include "export/PageText.h"
#include "engine/SizeLimit.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/SpinEdit.h"

namespace {

using window_test::Click;

class SizeLimitWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_test::ShowActive(&form);
        // Neighbours close in colour, as in a photograph.
        QImage image(150, 110, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x, y * 2, 90 + ((x * 7 + y * 13) & 7)));
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(image);
        form.Image1->Picture().SetGraphic(std::move(bitmap));
    }
    std::string Save()
    {
        return window_test::SaveThroughDialog(ui, form.Button2, dir.filePath(QStringLiteral("page.htm")));
    }
    void SetLimitKB(int32_t kb)
    {
        form.MaxBytesEdit->SetValue(kb);
        QCoreApplication::processEvents();
    }

    window_test::TInteraction ui;
    QTemporaryDir dir;
    TForm1 form;
};

TEST_F(SizeLimitWindowTest, TheSpinnerStartsAtNoLimitLastInTheTabOrder)
{
    EXPECT_EQ(form.MaxBytesEdit->Value(), 0);
    EXPECT_EQ(form.MaxBytesEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(form.MaxBytesEdit->MinValue(), 0);
    EXPECT_EQ(form.MaxBytesEdit->MaxValue(), 9999);
    // Its place and caption are in MainWindowTest's table of the start
    // places, its moves in WindowGrowsTest's.
    EXPECT_NE(form.MaxBytesEdit->toolTip().indexOf(QStringLiteral("UTF-8")), -1);
    EXPECT_EQ(form.LookAlikeBox->nextInFocusChain(), form.MaxBytesEdit);
}

TEST_F(SizeLimitWindowTest, SaveCopyAndPreviewKeepToTheLimit)
{
    Click(form.PreviewButton, {40, 16});
    QCoreApplication::processEvents();
    const std::string exact = Save();
    ASSERT_FALSE(exact.empty());
    EXPECT_EQ(form.Preview->ByteCountLabel->text(),
              QString::fromStdString(ByteCountText(int64_t(exact.size()))));

    // A limit above the page changes nothing but the report.
    SetLimitKB(int32_t(exact.size() / 1024 + 1));
    EXPECT_EQ(Save(), exact);
    EXPECT_EQ(
        form.Preview->ByteCountLabel->text(),
        QString::fromStdString(LimitedByteCountText(int64_t(exact.size()), {})) /* 平均色差 0.0, 最大 0.0 */);

    const int32_t half = int32_t(exact.size() / 2 / 1024);
    SetLimitKB(half);
    const std::string limited = Save();
    ASSERT_FALSE(limited.empty());
    EXPECT_LE(int64_t(limited.size()), int64_t(half) * 1024);
    const TPagePreview& shown = form.Preview->Page();
    ASSERT_TRUE(shown.Difference);
    EXPECT_EQ(shown.ByteCount, int64_t(limited.size()));
    EXPECT_EQ(form.Preview->ByteCountLabel->text(),
              QString::fromStdString(LimitedByteCountText(shown.ByteCount, *shown.Difference)));
    EXPECT_GT(shown.Difference->largest, 0);

    // The copy is the same page, in UTF-8 (its declaration differs).
    Click(form.CopyPageButton, {40, 16});
    const QString copied = QApplication::clipboard()->mimeData()->text();
    EXPECT_EQ(copied.count(QStringLiteral("<font color=")),
              QString::fromStdString(limited).count("<font color="));
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(SizeLimitWindowTest, ALimitNoPageMeetsIsReportedAndLosesNothing)
{
    Click(form.PreviewButton, {40, 16});
    QCoreApplication::processEvents();
    form.SpinEdit1->SetValue(40);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    SetLimitKB(1);

    // The preview says why, without a box.
    const QString message = form.Preview->ByteCountLabel->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("上限 1,024 バイトに収まりません (最小 ")))
        << message.toStdString();
    EXPECT_EQ(form.Preview->Page().N, 0);
    EXPECT_TRUE(ui.reports.empty());

    // The save and the copy report it the window's way: no dialog, no file,
    // the clipboard as it was, and the bar empty again.
    EXPECT_EQ(Save(), "");
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    Click(form.CopyPageButton, {40, 16});
    ASSERT_EQ(ui.reports.size(), 2u);
    EXPECT_EQ(ui.reports[0], TApplication::ReportText(message.toStdString()));
    EXPECT_EQ(ui.reports[1], ui.reports[0]);
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_NE(form.Image1->Picture().Graphic(), nullptr);
    EXPECT_EQ(form.SpinEdit1->Value(), 40);
    EXPECT_EQ(form.MaxBytesEdit->Value(), 1);

    // No limit: the page again.
    SetLimitKB(0);
    EXPECT_EQ(form.Preview->Page().N, 40);
    EXPECT_FALSE(Save().empty());
}

}  // namespace
