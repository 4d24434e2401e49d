// アニメーション in the window: off at start and last in the tab order; with
// an animated GIF loaded the view shows its first frame, the save and the
// copy give the page of all frames (the engine's, as `korina export
// --animate` makes it), and the preview plays the frames as the page does.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "AnimationFixtures.h"
#include "WindowTest.h"
#include "app/MainWindow.h"
#include "app/PreviewWindow.h"
#include "engine/AnimatedPage.h"
#include "export/PageText.h"
#include "platform/Graphics.h"
#include "platform/Image.h"

namespace {

using animfix::Filled;
using animfix::TFrame;
using window_test::Click;

// 120 × 90 frames under the frame's start place (48, 24, 32 cells): red,
// then a blue square that is taken off again, then a green one; delays of
// 0, 20 and 40 hundredths, played twice.
std::string ThreeFrames()
{
    const std::vector<animfix::TRgb> colours = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    TFrame blue = Filled(50, 30, 20, 20, 1, 20);
    blue.disposal = 2;
    return animfix::Gif(120, 90, colours, {Filled(0, 0, 120, 90, 0, 0), blue, Filled(60, 40, 10, 10, 2, 40)},
                        1);
}

std::string Bytes(const TTextArtPage& page)
{
    std::string s = page.Header;
    for (const std::string& line : page.Lines)
        s += line;
    return s + page.Footer;
}

class AnimateWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_test::ShowActive(&form);
        ASSERT_TRUE(dir.isValid());
        std::ofstream(Path("three.gif"), std::ios::binary) << ThreeFrames();
    }
    std::string Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)).toStdString(); }
    void Open(const char* name)
    {
        form.OpenPicture(Path(name));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The engine's page of the GIF under the window's start settings.
    std::string EnginePage() const
    {
        TPageSettings settings;
        const std::string gif = ThreeFrames();
        const TAnimationCells cells = ComposeAnimationCells(reinterpret_cast<const uint8_t*>(gif.data()),
                                                            gif.size(), settings, [](int32_t, int32_t) {
                                                                return TCellFrame{48, 24, 32, 1};
                                                            });
        return Bytes(BuildAnimatedPage(settings, cells));
    }

    window_test::TInteraction ui;
    QTemporaryDir dir;
    TForm1 form;
};

TEST_F(AnimateWindowTest, TheBoxGivesThePageOfAllFramesAndIsOffAtStart)
{
    EXPECT_EQ(form.AnimateBox->text(), QStringLiteral("アニメーション"));
    EXPECT_FALSE(form.AnimateBox->isChecked());
    Open("three.gif");
    ASSERT_NE(form.Animation, nullptr);
    // The view shows the first frame.
    const auto* bitmap = dynamic_cast<const TBitmap*>(form.Image1->Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 120);
    EXPECT_EQ(bitmap->Pixel(55, 35), TColor::FromRgb(255, 0, 0));

    // Off, the page of the first frame as before; on, the page of them all.
    const std::string still = window_test::SaveThroughDialog(ui, form.Button2, dir.filePath("still.htm"));
    EXPECT_EQ(still.find("@keyframes"), std::string::npos);
    Click(form.AnimateBox, {5, 5});
    ASSERT_TRUE(form.AnimateBox->isChecked());
    const std::string animated = window_test::SaveThroughDialog(ui, form.Button2, dir.filePath("anim.htm"));
    EXPECT_EQ(animated, EnginePage());
    Click(form.CopyPageButton, {20, 10});
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(),
              PageClipboardText(TTextArtPage{EnginePage(), {}, {}}));
    EXPECT_TRUE(ui.reports.empty());

    // A still picture loaded after it takes the still way again.
    QImage image(100, 80, QImage::Format_RGB32);
    image.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(image.save(QString::fromStdString(Path("still.png"))));
    Open("still.png");
    EXPECT_EQ(form.Animation, nullptr);
    const std::string png = window_test::SaveThroughDialog(ui, form.Button2, dir.filePath("png.htm"));
    EXPECT_EQ(png.find("@keyframes"), std::string::npos);
    EXPECT_NE(png.find("#010203"), std::string::npos);
}

TEST_F(AnimateWindowTest, ThePreviewPlaysTheFramesForTheirTimesAsOftenAsThePage)
{
    Open("three.gif");
    form.AnimateBox->setChecked(true);
    Click(form.PreviewButton, {40, 16});
    QCoreApplication::processEvents();
    TPreviewWindow& preview = *form.Preview;
    ASSERT_EQ(preview.Page().FrameCells.size(), 3u);
    EXPECT_EQ(preview.Page().FrameDelaysMs, (std::vector<int32_t>{100, 200, 400}));
    EXPECT_EQ(preview.Page().Plays, 2);
    EXPECT_EQ(int64_t(preview.Page().ByteCount), int64_t(EnginePage().size()));
    // Stepped by hand, the timer's own step: each frame's cells for its time,
    // twice round, then the last frame stays.
    const int32_t order[] = {0, 1, 2, 0, 1, 2};
    for (size_t step = 0; step < std::size(order); ++step) {
        const int32_t frame = order[step];
        EXPECT_EQ(preview.ShownFrame(), frame) << step;
        EXPECT_EQ(preview.Page().Cells, preview.Page().FrameCells[size_t(frame)]) << step;
        EXPECT_TRUE(preview.Playing()) << step;
        EXPECT_EQ(preview.FrameTimer->interval(), preview.Page().FrameDelaysMs[size_t(frame)]) << step;
        preview.NextFrame();
    }
    EXPECT_EQ(preview.ShownFrame(), 2);
    EXPECT_FALSE(preview.Playing());
    // The blue square shows in the second frame's cells; taken off to the
    // background, it leaves the page's white: cell (7, 11) is picture pixel
    // (55, 35).
    EXPECT_EQ(preview.Page().FrameCells[0][11 * 32 + 7], TColor::FromRgb(255, 0, 0));
    EXPECT_EQ(preview.Page().FrameCells[1][11 * 32 + 7], TColor::FromRgb(0, 0, 255));
    EXPECT_EQ(preview.Page().FrameCells[2][11 * 32 + 7], clWhite);

    // Off, the still page of the first frame.
    form.AnimateBox->setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview.Page().FrameCells.empty());
    EXPECT_FALSE(preview.Playing());
}

}  // namespace
