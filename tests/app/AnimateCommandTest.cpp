// `korina export --animate` and `--frame N` as a script runs them: the
// page of all frames is the engine's, a still picture's page is as without
// the option, one frame's page, a frame past the count is a usage error
// naming it, and bad animations fail with their message and no page.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "AnimationFixtures.h"
#include "JpegFixtures.h"
#include "PictureFixtures.h"
#include "ProgramRun.h"
#include "engine/AnimatedPage.h"
#include "engine/PageUtf8.h"

namespace {

using animfix::Filled;
using animfix::TFrame;

const std::vector<animfix::TRgb> kColours = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {9, 9, 9}};

// The second frame's disposal of 2 takes its square off before the third is drawn. The loop count
// 0 is written out and means endless play, where the default of -1 would write no loop extension.
std::string ThreeFrames()
{
    TFrame second = Filled(10, 10, 20, 20, 1, 1);
    second.disposal = 2;
    return animfix::Gif(60, 50, kColours, {Filled(0, 0, 60, 50, 0, 0), second, Filled(5, 5, 10, 10, 2, 30)},
                        0);
}

class AnimateCommandTest : public ::testing::Test {
protected:
    TRun Korina(const QStringList& arguments)
    {
        return RunProgram(QStringLiteral(KORINA_EXECUTABLE), QStringList{"export", "-q"} + arguments,
                          dir.path(), WithoutDisplay());
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // program run reads it.
    void Write(const char* name, const std::string& bytes)
    {
        std::ofstream(dir.filePath(QString::fromUtf8(name)).toStdString(), std::ios::binary) << bytes;
    }
    // A file that can't be opened reads as empty, so two missing files would compare equal; the
    // tests assert the exit status first.
    std::string Read(const char* name)
    {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    QTemporaryDir dir;
};

std::string Text(const TTextArtPage& page)
{
    std::string s = page.Header;
    for (const std::string& line : page.Lines)
        s += line;
    return s + page.Footer;
}

TEST_F(AnimateCommandTest, AnAnimationGivesThePageOfItsFramesAndAStillPictureItsOwnPage)
{
    Write("three.gif", ThreeFrames());
    ASSERT_EQ(Korina({"--animate", "--whole", "-n", "40", "--square", "-o", "anim.html", "three.gif"}).status,
              0);
    TPageSettings settings;
    settings.square = true;
    const std::string gif = ThreeFrames();
    const TAnimationCells cells =
        ComposeAnimationCells(reinterpret_cast<const uint8_t*>(gif.data()), gif.size(), settings,
                              [](int32_t w, int32_t h) { return WholePictureFrame(w, h, 40); });
    ASSERT_EQ(cells.Frames(), 3);
    // The callback picks the frame while the cells are composed, so its place and cell count can
    // be copied into settings only now, before the page is built from both.
    const TCellFrame frame = cells.frame;
    settings.x0 = frame.X0;
    settings.y0 = frame.Y0;
    settings.n = frame.N;
    EXPECT_EQ(Read("anim.html"), Text(BuildAnimatedPage(settings, cells)));

    // The page of frame 2 alone; frame 1's is the page without --frame.
    ASSERT_EQ(Korina({"--frame", "2", "--whole", "-n", "40", "-o", "two.html", "three.gif"}).status, 0);
    const std::string two = Read("two.html");
    EXPECT_EQ(two.find("@keyframes"), std::string::npos);
    // Blue is drawn by the second frame alone, so finding it shows that the page isn't the first
    // frame's.
    EXPECT_NE(two.find("#0000FF"), std::string::npos);
    // As a picture, a page shows one moment: the frame asked for.
    ASSERT_EQ(Korina({"--frame", "2", "--whole", "-n", "40", "-o", "two.png", "three.gif"}).status, 0);
    // These eight bytes are the PNG signature: the check is of the kind of file, not of its
    // pixels.
    EXPECT_EQ(Read("two.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
    // Both runs leave out --whole and -n, so they differ in --frame 1 and the output name alone.
    ASSERT_EQ(Korina({"--frame", "1", "-o", "one.html", "three.gif"}).status, 0);
    ASSERT_EQ(Korina({"-o", "plain.html", "three.gif"}).status, 0);
    EXPECT_EQ(Read("one.html"), Read("plain.html"));

    // Still pictures, and a GIF of one frame, as without --animate.
    const auto jpeg = JpegFixtures::MakeJpeg({.width = 70, .height = 60});
    Write("photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    const auto png = picfix::Encode(picfix::Pattern(64, 40), "png");
    Write("pattern.png", std::string(png.begin(), png.end()));
    Write("one.gif", animfix::Gif(50, 40, kColours, {Filled(3, 4, 20, 20, 1)}));
    // one.gif has a single 20 x 20 frame on a 50 x 40 screen. Each pass overwrites both pages, and
    // the asserts end the test before a failed run could leave the previous picture's pages to be
    // compared.
    for (const char* picture : {"photo.jpg", "pattern.png", "one.gif"}) {
        ASSERT_EQ(Korina({"--whole", "-o", "without.html", picture}).status, 0) << picture;
        ASSERT_EQ(Korina({"--whole", "--animate", "-o", "with.html", picture}).status, 0) << picture;
        EXPECT_EQ(Read("with.html"), Read("without.html")) << picture;
    }
}

TEST_F(AnimateCommandTest, AFramePastTheCountAndBadAnimationsWriteNothing)
{
    Write("three.gif", ThreeFrames());
    const auto jpeg = JpegFixtures::MakeJpeg({.width = 70, .height = 60});
    Write("photo.jpg", std::string(jpeg.begin(), jpeg.end()));
    TFrame damaged = Filled(0, 0, 60, 50, 1);
    // Gif then puts a clear code and code 500 before index 1500 of the frame's 3000. Right after a
    // clear the table ends at code 257, so 500 can't be decoded. The frames before and after this
    // one are intact.
    damaged.damaged = true;
    Write("damaged.gif",
          animfix::Gif(60, 50, kColours, {Filled(0, 0, 60, 50, 0), damaged, Filled(0, 0, 9, 9, 2)}));
    Write("many.gif", animfix::Gif(2, 2, kColours, std::vector<TFrame>(10000, Filled(0, 0, 1, 1, 0))));
    // Status 2 goes with a request that the options or the frame count rule out, 1 with a picture
    // that can't be animated. In the last case one frame has 60 x 50 = 3000 pixels, within the
    // 5000, but three have 9000: the limit applies to the frames together.
    const struct {
        QStringList arguments;
        int status;
        std::string err;
    } cases[] = {
        {{"--frame", "4", "three.gif"}, 2, "korina export: --frame 4: 'three.gif' has 3 frames\n"},
        {{"--frame", "2", "photo.jpg"}, 2, "korina export: --frame 2: 'photo.jpg' has 1 frame\n"},
        {{"--frame", "0", "three.gif"},
         2,
         "korina export: --frame: not a whole number from 1 to 1000: '0'\n"},
        {{"--frame", "2", "--animate", "three.gif"},
         2,
         "korina export: --frame: one frame's page, but --animate asks for all of them\n"},
        {{"--animate", "damaged.gif"}, 1, "damaged.gif: ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞは有効ではありません.\n"},
        {{"--animate", "many.gif"},
         1,
         "many.gif: フレームが多すぎます (10,000 フレーム, 上限 1,000 フレーム).\n"},
        {{"--animate", "--max-pixels", "5000", "three.gif"},
         1,
         "three.gif: 画像が大きすぎます (60 × 50 ピクセル × 3 フレーム, 上限 5,000 ピクセル).\n"},
    };
    for (const auto& c : cases) {
        // The cases share one output name, so a page left behind by one would also fail those
        // after it.
        const TRun run = Korina(c.arguments + QStringList{"-o", "page.html"});
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        // Compares just the start of the error output, so text after the expected message doesn't
        // matter.
        EXPECT_EQ(run.err.substr(0, c.err.size()), c.err) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("page.html"))) << c.arguments.join(' ').toStdString();
    }
}

}  // namespace
