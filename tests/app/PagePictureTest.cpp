// 画像で保存: the page as a picture is the preview's painting at the page's
// size, with the page's colours and no title, saved through the same steps
// as the page; bad input loses nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "WindowTest.h"
#include "app/MainWindow.h"
#include "app/PagePicture.h"
#include "app/PreviewWindow.h"
#include "engine/Exceptions.h"
#include "export/PageFile.h"
#include "platform/ComboBox.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "platform/ProgressBar.h"
#include "platform/Shape.h"
#include "platform/SpinEdit.h"

namespace {

using window_test::Click;

class PagePictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_test::ShowActive(&form);
        const QImage image = window_test::DrawnPicture();
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(image);
        form.Image1->Picture().SetGraphic(std::move(bitmap));
    }

    // Clicks 画像で保存 and answers its dialog with `path`; the file's bytes,
    // empty when none was written.
    std::string SavePicture(const QString& path)
    {
        return window_test::SaveThroughDialog(ui, form.SavePictureButton, path);
    }
    std::string SavePicture() { return SavePicture(dir.filePath(QStringLiteral("page.png"))); }

    // The preview, open and painted at the given page size.
    QImage PreviewAt(QSize size)
    {
        if (!form.Preview->isVisible())
            form.PreviewCommand->trigger();
        QCoreApplication::processEvents();
        form.Preview->resize(size.width(), size.height() + form.Preview->ByteCountLabel->height());
        QCoreApplication::processEvents();
        return form.Preview->grab(QRect(QPoint(0, 0), size)).toImage().convertToFormat(QImage::Format_RGB32);
    }

    window_test::TInteraction ui;
    QTemporaryDir dir;
    TForm1 form;
};

TEST_F(PagePictureTest, ThePictureIsThePreviewsPaintingAtThePagesSizeWithThePagesColours)
{
    const struct {
        int n;
        bool square;
        const char* glyph;
        const char* phrase;
        int scale;
        QSize size;
    } cases[] = {
        {32, false, "●", "", 1, {278, 352}},  // 8.7 x 11 a cell
        {40, true, "■", "", 2, {800, 800}},   // 10 x 10 a cell, twice
        {33, false, "■", "夕焼け小焼け", 3, {861, 1089}},
        {35, true, "■", "", 1, {350, 350}},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.n) + (c.square ? " square" : " plain") + " x" +
                                 std::to_string(c.scale) + " " + c.phrase;
        form.SpinEdit1->SetValue(c.n);
        form.SquareCellsBox->setChecked(c.square);
        form.edit1->SetText(QString::fromUtf8(c.glyph));
        form.PhraseEdit->setText(QString::fromUtf8(c.phrase));
        form.PictureScaleEdit->SetValue(c.scale);
        form.Edit2->setText(QStringLiteral("題"));
        const std::string bytes = SavePicture();
        ASSERT_FALSE(bytes.empty()) << what << ": " << (ui.reports.empty() ? "" : ui.reports.back());
        const QImage saved =
            QImage::fromData(QByteArray::fromStdString(bytes), "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), c.size) << what;

        // The preview at that size paints the same pixels.
        const QImage preview = PreviewAt(saved.size());
        ASSERT_EQ(form.Preview->Page().N, c.n) << what;
        EXPECT_TRUE(preview == saved) << what;

        // A full ■ colours each cell's middle with the page's colour.
        if (std::string(c.glyph) == "■" && !*c.phrase) {
            const TPagePreview& page = form.Preview->Page();
            const double w = double(saved.width()) / c.n, h = double(saved.height()) / c.n;
            int wrong = 0;
            for (int i = 0; i < c.n; ++i)
                for (int j = 0; j < c.n; ++j) {
                    const TColor cell = page.Cell(j, i);
                    const QRgb pixel = saved.pixel(int((j + 0.5) * w), int((i + 0.5) * h));
                    wrong += pixel != qRgb(cell.Red(), cell.Green(), cell.Blue());
                }
            EXPECT_EQ(wrong, 0) << what;
        }

        // The title is nowhere in it.
        form.Edit2->setText(QStringLiteral("まったく別の長いタイトル"));
        EXPECT_TRUE(SavePicture() == bytes) << what;
    }
    EXPECT_TRUE(ui.reports.empty());
}

TEST_F(PagePictureTest, ARefusedUnwritableOrCancelledSaveLosesNothing)
{
    form.SpinEdit1->SetValue(40);
    form.edit1->SetText(QStringLiteral("★"));
    const QString kept = dir.filePath(QStringLiteral("kept.png"));
    const std::string before = SavePicture(kept);
    ASSERT_FALSE(before.empty());

    // A folder that is a file: the message names the file; nothing else
    // changes, and the bar is empty.
    QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    EXPECT_TRUE(SavePicture(dir.filePath(QStringLiteral("file/page.png"))).empty());
    ASSERT_EQ(ui.reports.size(), 1u);
    EXPECT_NE(ui.reports[0].find("file/page.png"), std::string::npos) << ui.reports[0];
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    EXPECT_NE(form.Image1->Picture().Graphic(), nullptr);
    EXPECT_EQ(form.SpinEdit1->Value(), 40);

    // A page that 上限 KB refuses: its message, no dialog, the bar empty.
    form.MaxBytesEdit->SetValue(1);
    const int dialogs = ui.dialogs;
    ui.AnswerDialogs([&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        files.selectFile(kept);
        static_cast<QDialog&>(files).accept();
        return files.result();
    });
    Click(form.SavePictureButton, {40, 16});
    EXPECT_EQ(ui.dialogs, dialogs);
    ASSERT_EQ(ui.reports.size(), 2u);
    EXPECT_NE(ui.reports[1].find("上限"), std::string::npos) << ui.reports[1];
    EXPECT_EQ(form.ProgressBar1->Position(), 0);
    form.MaxBytesEdit->SetValue(0);

    // Cancelled: nothing written.
    ui.AnswerDialogs([](QDialog&) { return int(QDialog::Rejected); });
    Click(form.SavePictureButton, {40, 16});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("page.png"))));
    EXPECT_EQ(ui.reports.size(), 2u);

    // The spinner keeps the scale within 1 to 8; the painting refuses any
    // other, naming the range.
    for (const auto& [typed, kept] : {std::pair{"9", "8"}, std::pair{"0", "1"}}) {
        form.PictureScaleEdit->setFocus();
        form.PictureScaleEdit->selectAll();
        QTest::keyClicks(form.PictureScaleEdit, QString::fromLatin1(typed));
        form.Edit2->setFocus();
        EXPECT_EQ(form.PictureScaleEdit->text(), QString::fromLatin1(kept)) << typed;
    }
    TPagePreview page;
    page.N = 32;
    page.Cells.assign(32 * 32, clRed);
    page.Glyph = QStringLiteral("●");
    for (const int scale : {0, 9}) {
        try {
            PaintPagePicture(page, scale);
            ADD_FAILURE() << scale;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("1 から 8 まで"), std::string::npos) << e.what();
        }
    }
    // The first picture is still there, as it was.
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().toStdString() == before);
}

// A saved page of square cells as headless Chromium draws it, against its
// picture: the cells' mean colours within 2 levels of 255 on the mean
// (measured 0.25; the web tests measure both browsers and plain cells).
TEST(PagePictureInABrowser, ThePictureOfASquareCellsPageIsWhatChromiumDraws)
{
    const QString chromium = QStringLiteral("/usr/bin/chromium");
    if (!QFileInfo(chromium).isExecutable())
        GTEST_SKIP() << "chromium is missing (Debian package chromium): the picture is not compared";
    constexpr int32_t kN = 40;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TReadPixel read = [](int32_t x, int32_t y) {
        return TColor::FromRgb(uint8_t(x * 6), uint8_t(128 + 100 * std::sin(x / 5.0 + y / 7.0)),
                               uint8_t(y * 6));
    };
    const TExportInputs inputs{0, 0, kN, "\x81\x9C", "", TColor::FromRgb(0xF0, 0xF0, 0xE0), true};
    const QString file = dir.filePath(QStringLiteral("page.htm"));
    WritePageFile(file.toStdString(), BuildExportPage(inputs, read));
    const QImage picture = PaintPagePicture(BuildPagePreview(inputs, read), 1);
    ASSERT_EQ(picture.size(), QSize(kN * 10, kN * 10));

    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QProcess browser;
    browser.setProgram(chromium);
    browser.setArguments(
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
         QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--hide-scrollbars"), QStringLiteral("--force-device-scale-factor=1"),
         QStringLiteral("--window-size=800,600"), QStringLiteral("--screenshot=") + shot,
         QUrl::fromLocalFile(file).toString()});
    browser.setStandardErrorFile(QProcess::nullDevice());
    browser.setStandardOutputFile(QProcess::nullDevice());
    browser.setChildProcessModifier([] { ::setsid(); });
    browser.start();
    ASSERT_TRUE(browser.waitForStarted(10000));
    if (!browser.waitForFinished(90000)) {
        ::kill(-pid_t(browser.processId()), SIGKILL);
        browser.waitForFinished(5000);
        FAIL() << "chromium did not finish within 90 s";
    }
    const QImage screen = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull()) << "no screenshot";

    // The body's margin of 8 pixels, the cells centred in what is left.
    const int left = 8 + (800 - 16 - kN * 10) / 2, top = 8;
    const auto cellMean = [](const QImage& image, int x0, int y0) {
        double sum[3] = {};
        for (int y = y0; y < y0 + 10; ++y)
            for (int x = x0; x < x0 + 10; ++x) {
                const QRgb c = image.pixel(x, y);
                sum[0] += qRed(c);
                sum[1] += qGreen(c);
                sum[2] += qBlue(c);
            }
        return std::array<double, 3>{sum[0] / 100, sum[1] / 100, sum[2] / 100};
    };
    double total = 0;
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
            const auto a = cellMean(picture, j * 10, i * 10);
            const auto b = cellMean(screen, left + j * 10, top + i * 10);
            total += (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2])) / 3;
        }
    const double mean = total / (kN * kN);
    EXPECT_LE(mean, 2.0) << "mean difference per cell " << mean;
}

}  // namespace
