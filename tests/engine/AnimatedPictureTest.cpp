// The frames of animated GIFs and WebPs as the engine composes them: against
// ImageMagick's composition (-coalesce) of the same files, their delays and
// plays as browsers play them, and bad files (too many frames, empty
// frames, frames off the screen, damage in a later frame, the pixel limit).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AnimationFixtures.h"
#include "engine/AnimatedPicture.h"
#include "engine/PixelLimit.h"

namespace {

using animfix::Filled;
using animfix::TFrame;

struct TComposed {
    TAnimationInfo info;
    std::vector<int32_t> delays;
    std::vector<std::vector<uint8_t>> frames;  // BGRA
};

TComposed Compose(const std::string& bytes, int32_t upTo = INT32_MAX)
{
    TComposed c;
    c.info = ComposeFrames(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
        [&c](const TAnimationInfo& info, const TComposedFrame& frame) {
            EXPECT_EQ(frame.index, int32_t(c.frames.size()));
            c.delays.push_back(frame.delayMs);
            c.frames.emplace_back(frame.bgra, frame.bgra + size_t(info.width) * size_t(info.height) * 4);
        },
        upTo);
    return c;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// ImageMagick's frames of the file, composed, as BGRA.
std::vector<std::vector<uint8_t>> Coalesced(const std::string& file, size_t frameBytes)
{
    const std::string out = file + ".bgra";
    EXPECT_EQ(Shell("convert '" + file + "' -coalesce -depth 8 BGRA:'" + out + "'"), 0);
    const std::string all = ReadAll(out);
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
        frames.emplace_back(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + frameBytes));
    EXPECT_EQ(all.size() % frameBytes, 0u);
    return frames;
}

// The same pixels: opacity alike, and colours alike where there is any.
void ExpectSameFrames(const std::vector<std::vector<uint8_t>>& ours,
                      const std::vector<std::vector<uint8_t>>& reference, const std::string& name)
{
    ASSERT_EQ(ours.size(), reference.size()) << name;
    for (size_t f = 0; f < ours.size(); ++f) {
        ASSERT_EQ(ours[f].size(), reference[f].size()) << name;
        size_t wrong = 0;
        for (size_t p = 0; p < ours[f].size(); p += 4) {
            const bool same =
                ours[f][p + 3] == reference[f][p + 3] &&
                (ours[f][p + 3] == 0 || std::equal(&ours[f][p], &ours[f][p + 3], &reference[f][p]));
            wrong += same ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0u) << name << ": frame " << f + 1;
    }
}

const std::vector<animfix::TRgb> kColours = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}, {9, 9, 9}};

// Frames written by hand: a first frame with a transparent half, disposal to
// the background and to the frame before, delays of 0, 1 and more, a frame
// cut by the screen's edge.
std::string HandMadeGif()
{
    TFrame first = Filled(0, 0, 8, 6, 0, 0);
    first.transparent = 4;
    for (int y = 0; y < 6; ++y)
        for (int x = 4; x < 8; ++x)
            first.indexes[size_t(y * 8 + x)] = 4;
    TFrame second = Filled(2, 1, 4, 3, 1, 1);
    second.disposal = 2;
    TFrame third = Filled(5, 3, 5, 5, 2, 30);  // reaches past the screen
    third.disposal = 3;
    TFrame fourth = Filled(1, 1, 2, 2, 3, 7);
    fourth.transparent = 3;  // nothing of it shows
    return animfix::Gif(8, 6, kColours, {first, second, third, fourth}, 2);
}

TEST(AnimatedGif, FramesAreComposedAsImageMagickComposesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string d = dir.path().toStdString();
    // ImageMagick's own coding (LZW tables that grow, interlaced rows,
    // local palettes) beside ours.
    ASSERT_EQ(Shell("cd '" + d +
                    "' && convert -size 8x6 xc:none -fill red -draw 'rectangle 0,0 3,5' a.png &&"
                    " convert -size 5x4 gradient:blue-yellow b.png && convert -size 3x3 xc:lime c.png &&"
                    " convert -dispose None -delay 0 a.png -dispose Background -delay 1 -page +2+1 b.png"
                    " -dispose Previous -delay 30 -page +5+2 c.png -dispose None -delay 4 -page +0+3 b.png"
                    " -loop 3 magick.gif &&"
                    " convert magick.gif -interlace GIF interlaced.gif"),
              0);
    WriteAll(d + "/hand.gif", HandMadeGif());
    for (const std::string name : {"hand.gif", "magick.gif", "interlaced.gif"}) {
        const std::string bytes = ReadAll(d + "/" + name);
        const TComposed ours = Compose(bytes);
        ExpectSameFrames(ours.frames,
                         Coalesced(d + "/" + name, size_t(ours.info.width) * ours.info.height * 4), name);
    }
    const TComposed hand = Compose(HandMadeGif());
    EXPECT_EQ(hand.info.width, 8);
    EXPECT_EQ(hand.info.height, 6);
    EXPECT_EQ(hand.info.frames, 4);
    EXPECT_EQ(hand.info.plays, 3);  // the count is of the plays after the first
    EXPECT_EQ(hand.delays, (std::vector<int32_t>{100, 100, 300, 70}));
    // ImageMagick's -loop 3 is three plays.
    const TComposed magick = Compose(ReadAll(d + "/magick.gif"));
    EXPECT_EQ(magick.delays, (std::vector<int32_t>{100, 100, 300, 40}));
    EXPECT_EQ(magick.info.plays, 3);
}

TEST(AnimatedGif, PlaysForEverWithoutALoopCountAndOneFrameIsAnAnimationOfOne)
{
    const TComposed once = Compose(animfix::Gif(3, 2, kColours, {Filled(0, 0, 3, 2, 1, 5)}));
    EXPECT_EQ(once.info.frames, 1);
    EXPECT_EQ(once.info.plays, 0);
    EXPECT_EQ(once.delays, std::vector<int32_t>{50});
    EXPECT_EQ(once.frames[0][0], 255);  // blue
    EXPECT_EQ(Compose(animfix::Gif(3, 2, kColours, {Filled(0, 0, 3, 2, 1)}, 0)).info.plays, 0);
    // A lost trailer loses nothing; a frame without control shows 100 ms.
    TFrame bare = Filled(0, 0, 3, 2, 0);
    bare.control = false;
    const TComposed cut = Compose(animfix::Gif(3, 2, kColours, {bare, Filled(0, 0, 1, 1, 2, 20)}, -1, false));
    EXPECT_EQ(cut.delays, (std::vector<int32_t>{100, 200}));
    // Only the frames asked for are composed.
    EXPECT_EQ(Compose(HandMadeGif(), 2).frames.size(), 2u);
}

TEST(AnimatedGif, BadFilesGiveTheirMessage)
{
    PixelLimit::Set(std::nullopt);
    std::vector<TFrame> many(10000, Filled(0, 0, 1, 1, 0, 2));
    const std::string tooMany = animfix::Gif(1, 1, kColours, many);
    TFrame damaged = Filled(0, 0, 20, 20, 1);
    damaged.damaged = true;
    const std::string damagedMiddle =
        animfix::Gif(20, 20, kColours, {Filled(0, 0, 20, 20, 0), damaged, Filled(0, 0, 20, 20, 2)});
    const std::string whole = HandMadeGif();
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"10,000 frames", tooMany, "フレームが多すぎます (10,000 フレーム, 上限 1,000 フレーム)"},
        {"damaged second frame", damagedMiddle, Messages::InvalidBitmap},
        {"cut inside a frame", whole.substr(0, whole.size() - 20), Messages::InvalidBitmap},
        {"no frame", animfix::Gif(4, 4, kColours, {}), Messages::InvalidBitmap},
        {"no screen and empty frames",
         animfix::Gif(0, 0, kColours, {Filled(0, 0, 0, 0, 0), Filled(0, 0, 0, 0, 0)}),
         Messages::InvalidBitmap},
        {"not a GIF", "GIF88a and more", Messages::InvalidBitmap},
    };
    for (const auto& c : cases) {
        int handed = 0;
        try {
            ComposeFrames(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                          [&handed](const TAnimationInfo&, const TComposedFrame&) { ++handed; });
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message) << c.name;
        }
        // Too many frames is known before any is composed.
        if (c.message.find("フレーム") != std::string::npos)
            EXPECT_EQ(handed, 0) << c.name;
    }
    // The pixel limit counts every frame: 20 × 20 × 3 = 1,200 pixels.
    PixelLimit::Set(1199);
    try {
        Compose(damagedMiddle);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "画像が大きすぎます (20 × 20 ピクセル × 3 フレーム, 上限 1,199 ピクセル)");
    }
    PixelLimit::Set(1200);
    EXPECT_EQ(Compose(damagedMiddle, 1).frames.size(), 1u);
    PixelLimit::Set(std::nullopt);

    // A frame wholly off the screen draws nothing; empty frames on a screen
    // keep it as it was; a screen of no size takes the frames'.
    const TComposed off = Compose(animfix::Gif(
        4, 4, kColours, {Filled(0, 0, 4, 4, 1), Filled(100, 100, 5, 5, 0), Filled(2, 2, 0, 0, 0)}));
    ASSERT_EQ(off.frames.size(), 3u);
    EXPECT_EQ(off.frames[1], off.frames[0]);
    EXPECT_EQ(off.frames[2], off.frames[0]);
    const TComposed sized = Compose(animfix::Gif(0, 0, kColours, {Filled(1, 2, 3, 4, 1)}));
    EXPECT_EQ(sized.info.width, 4);
    EXPECT_EQ(sized.info.height, 6);
}

TEST(AnimatedWebp, FramesDelaysAndPlaysAreThoseOfTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string d = dir.path().toStdString();
    if (Shell("command -v img2webp") != 0)
        GTEST_SKIP() << "img2webp (Debian's webp) is not installed";
    ASSERT_EQ(
        Shell("cd '" + d +
              "' && convert -size 6x4 xc:none -fill red -draw 'rectangle 0,0 2,3' -depth 8 a.png &&"
              " convert -size 6x4 gradient:blue-lime -depth 8 b.png && convert -size 6x4 xc:yellow c.png &&"
              " img2webp -loop 2 -lossless -d 5 a.png -d 50 b.png -d 250 c.png -o anim.webp &&"
              " convert a.png b.png c.png -depth 8 BGRA:frames.bgra"),
        0);
    const TComposed ours = Compose(ReadAll(d + "/anim.webp"));
    EXPECT_EQ(ours.info.width, 6);
    EXPECT_EQ(ours.info.height, 4);
    EXPECT_EQ(ours.info.plays, 2);
    EXPECT_EQ(ours.delays, (std::vector<int32_t>{100, 50, 250}));
    const std::string all = ReadAll(d + "/frames.bgra");
    std::vector<std::vector<uint8_t>> reference;
    for (size_t at = 0; at + 96 <= all.size(); at += 96)
        reference.emplace_back(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + 96));
    ExpectSameFrames(ours.frames, reference, "anim.webp");

    const std::string bytes = ReadAll(d + "/anim.webp");
    EXPECT_TRUE(IsAnimatedWebpData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_THROW(Compose(bytes.substr(0, bytes.size() / 2)), EInvalidGraphic);
}

}  // namespace
