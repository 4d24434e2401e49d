/*
 * Checks that a JPEG's Exif orientation is read correctly and that pictures are turned by it,
 * whole, in parts or from rows that arrive in bands. The fixtures build an Exif block, a test may
 * break or cut it, and JpegWithApp1 wraps it in a JPEG for Read or for the stream overload of the
 * reader. TurnedByHand is the reference for the turns: it places pixels one at a time from a table
 * of sides and shares no code with the functions under test. The decoding test takes its pixels
 * from djpeg and is skipped without it, while the larger pictures are computed by Noise.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "TrickleStream.h"
#include "jpeg/ExifOrientation.h"
#include "engine/Exceptions.h"
#include "engine/Streams.h"

using namespace ExifFixtures;
using JpegFixtures::TJpegOptions;

namespace {

// The tag's value read, as a number for the tables below.
int Read(const TBytes& bytes)
{
    // This is the overload for bytes in memory. Tests that also cover the stream overload call it
    // directly, because that one has a limit and a stream position to check as well.
    return ExifValue(ReadExifOrientation(bytes.data(), bytes.size()));
}

// A picture whose every pixel differs from its mirror images: a ramp in x, a
// ramp in y and a block in one corner.
uint8_t Pattern(int x, int y, int c)
{
    // The ramps have to stay within a byte at the size used below: x reaches 22, which gives 20 +
    // 22 * 9 = 218, and y reaches 13, which gives 30 + 13 * 13 = 199. A wider or higher picture
    // could wrap around and repeat values.
    switch (c) {
        case 0:
            return uint8_t(20 + x * 9);
        case 1:
            return uint8_t(30 + y * 13);
        default:
            return x < 9 && y < 5 ? 220 : 40;
    }
}

// A row takes 23 * 3 = 69 bytes, padded to 72 in a bitmap, so code that mistakes the row length
// for the stride shows up. Width and height differ, so a missing swap of the two shows up too.
constexpr int kWidth = 23;  // 24-bit rows with padding
constexpr int kHeight = 14;

TBytes PatternJpeg(int orientation, bool bigEndian = false, bool jfif = true)
{
    // Quality 100 and full chroma keep the decoded colours close to Pattern, so that the corner
    // block and the ramps stay distinct after compression.
    return JpegWithApp1(ExifBlock({.bigEndian = bigEndian, .orientation = uint16_t(orientation)}),
                        {.width = kWidth,
                         .height = kHeight,
                         .quality = 100,
                         .fullChroma = true,
                         .jfif = jfif,
                         .pixel = Pattern});
}

// The pixels as djpeg decodes them, in the bitmap's two pixel formats.
QImage DjpegPicture(const TBytes& jpeg, QImage::Format format)
{
    // Bgr() gives red in bits 16 to 23, green in bits 8 to 15 and blue in the lowest byte, which
    // is why the shifts below pass them to qRgb in that order.
    const JpegFixtures::TBmpImage bmp = JpegFixtures::ParseBmp(JpegFixtures::Djpeg(jpeg));
    QImage image(bmp.width, bmp.height, format);
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width; ++x) {
            const uint32_t bgr = bmp.Bgr(x, y);
            image.setPixel(x, y, qRgb(int(bgr >> 16) & 0xFF, int(bgr >> 8) & 0xFF, int(bgr & 0xFF)));
        }
    return image;
}

// The upright picture by the Exif definition of each value: which side of
// the upright picture the stored row 0 and column 0 show.
QImage TurnedByHand(const QImage& stored, int orientation)
{
    // Both tables are indexed by the Exif value itself; entry 0 repeats entry 1, so 0 turns
    // nothing. Callers must pass 0 to 8, as there is no range check here.
    enum Side { Top, Bottom, Left, Right };
    static const Side kRow0[9] = {Top, Top, Top, Bottom, Bottom, Left, Right, Right, Left};
    static const Side kColumn0[9] = {Left, Left, Right, Right, Left, Top, Top, Bottom, Bottom};
    const int w = stored.width();
    const int h = stored.height();
    const Side row0 = kRow0[orientation];
    const Side column0 = kColumn0[orientation];
    // When stored row 0 becomes a left or right side, rows turn into columns and the upright
    // picture swaps width and height. This holds for the values 5 to 8.
    const bool sideways = row0 == Left || row0 == Right;
    QImage upright(sideways ? h : w, sideways ? w : h, stored.format());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int u, v;
            // Take value 6 on a 23 x 14 picture: row 0 is the right side and column 0 the top, so
            // u = 13 - y and v = x. Stored pixel (0, 0) lands at (13, 0), the upper right corner,
            // and (22, 0) at (13, 22), the lower right one.
            if (sideways) {
                u = row0 == Left ? y : h - 1 - y;
                v = column0 == Top ? x : w - 1 - x;
            } else {
                v = row0 == Top ? y : h - 1 - y;
                u = column0 == Left ? x : w - 1 - x;
            }
            upright.setPixel(u, v, stored.pixel(x, y));
        }
    return upright;
}

int MaxDifference(const QImage& a, const QImage& b)
{
    // Gives the largest difference in any one colour channel, leaving alpha out. The loops run
    // over the size of a, so b must be at least as large; the caller asserts equal sizes first.
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

}  // namespace

TEST(ExifOrientation, ReadsEveryValue)
{
    for (int o = 1; o <= 8; ++o)
        for (bool bigEndian : {false, true})
            for (bool jfif : {false, true}) {
                const TBytes jpeg = PatternJpeg(o, bigEndian, jfif);
                EXPECT_EQ(Read(jpeg), o) << "big-endian " << bigEndian << " JFIF " << jfif;

                auto memory = JpegFixtures::ToStream(jpeg);
                EXPECT_EQ(ExifValue(ReadExifOrientation(*memory)), o);
                // Reading the tag must leave the stream where it stood, so that a decoder can
                // start from the same place afterwards.
                EXPECT_EQ(memory->Position(), 0);

                TTrickleStream trickle(jpeg, 100);
                trickle.Seek(0, TSeekOrigin::soBeginning);
                EXPECT_EQ(ExifValue(ReadExifOrientation(trickle)), o);
                EXPECT_EQ(trickle.Position(), 0);
            }
}

// Each value read from a JPEG and applied to djpeg's pixels gives the
// picture that the value's definition describes, and the one Qt's own
// reader shows upright.
TEST(ExifOrientation, TurnsDjpegPixelsAsTheTagSays)
{
    if (!JpegFixtures::HaveDjpeg())
        GTEST_SKIP() << "djpeg not found";
    for (int o = 1; o <= 8; ++o) {
        const TBytes jpeg = PatternJpeg(o);
        const TOrientation orientation = ReadExifOrientation(jpeg.data(), jpeg.size());
        // The rest of the loop compares against TurnedByHand(stored, o), which means nothing if
        // the tag was misread, so a wrong value ends the test here.
        ASSERT_EQ(ExifValue(orientation), o);
        // The bitmap's two forms, and two that Qt turns.
        for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_ARGB32,
                                      QImage::Format_Grayscale8}) {
            const QImage stored = DjpegPicture(jpeg, format);
            // The picture stored is still needed for the comparisons below, so this call has to
            // deliver a new picture and leave its argument's pixels alone. The unshared copy
            // further down takes the other path.
            const QImage upright = OrientImage(stored, orientation);
            ASSERT_EQ(upright.format(), format);
            ASSERT_EQ(upright.size(), OrientedSize(stored.size(), orientation)) << o;
            EXPECT_EQ(upright, TurnedByHand(stored, o)) << "orientation " << o << ", format " << format;
            // A picture of its own is mirrored in place.
            EXPECT_EQ(OrientImage(stored.copy(), orientation), upright) << "unshared, orientation " << o;

            for (int y = 0; y < stored.height(); ++y)
                for (int x = 0; x < stored.width(); ++x) {
                    // Checks the point mappings against the picture itself and against each other.
                    // For value 6 and a stored size of 23 x 14, p = (2, 3) goes to q = (10, 2) and
                    // back. Both functions take the stored size, even the one that starts from an
                    // upright point.
                    const QPoint p(x, y);
                    const QPoint q = StoredToOriented(p, stored.size(), orientation);
                    ASSERT_EQ(upright.pixel(q), stored.pixel(p)) << o << " at " << x << ", " << y;
                    ASSERT_EQ(OrientedToStored(q, stored.size(), orientation), p) << o;
                }
        }

        QByteArray bytes(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
        // QBuffer reads from the byte array it is given by pointer, so bytes has to outlive both
        // the buffer and the reader.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "jpeg");
        // Without this Qt returns the picture as stored and ignores the tag, and the comparison
        // would fail for each value but 1.
        reader.setAutoTransform(true);
        const QImage qt = reader.read();
        if (qt.isNull())
            continue;  // Qt without its JPEG reader
        const QImage ours = OrientImage(DjpegPicture(jpeg, QImage::Format_RGB32), orientation);
        ASSERT_EQ(qt.size(), ours.size()) << o;
        // Two decoders need not round alike, so a channel may differ by up to 8. The ramps step by
        // 9 in x and 13 in y, so the tolerance is smaller than one step of either.
        EXPECT_LE(MaxDifference(qt.convertToFormat(QImage::Format_RGB32), ours), 8) << o;
    }
}

TEST(ExifOrientation, OutOfRangeValuesTurnNothing)
{
    const QImage stored = TurnedByHand(QImage(5, 3, QImage::Format_RGB32), 1);
    // Values on both sides of the range 1 to 8 must act as value 1. The 5 x 3 size is not square,
    // so a wrong quarter turn would show in the size alone.
    for (int o : {0, 9, -1, 1000}) {
        EXPECT_EQ(OrientImage(stored, OrientationOf(o)), stored);
        EXPECT_EQ(OrientedSize(QSize(5, 3), OrientationOf(o)), QSize(5, 3));
        EXPECT_EQ(StoredToOriented(QPoint(1, 2), QSize(5, 3), OrientationOf(o)), QPoint(1, 2));
    }
}

// Broken, hostile or misplaced data: orientation 1, and no crash or hang.
TEST(ExifOrientation, BrokenDataMeansOrientationOne)
{
    // Builds a block, lets edit change it in place and only then wraps it, so the segment around
    // it is well formed and the damage lies in the Exif data alone. The edit is told the byte
    // order, so that what it writes is read back as the value meant.
    const auto block = [](const TExifOptions& options, auto&& edit) {
        TBytes b = ExifBlock(options);
        edit(b, options.bigEndian);
        return JpegWithApp1(b);
    };
    const auto none = [](TBytes&, bool) {};
    // Fields not named keep their defaults, here type SHORT and count 1. The block would read as 6
    // without the edit, so a result of 1 is due to the damage.
    const TExifOptions six{.orientation = 6};
    const TExifOptions sixBig{.bigEndian = true, .orientation = 6};
    const struct {
        const char* name;
        TBytes jpeg;
    } cases[] = {
        {"no Exif at all", JpegFixtures::MakeJpeg({.width = 8, .height = 8})},
        {"no tag", block({.withOrientation = false}, none)},
        {"tag only in the thumbnail", block({.withOrientation = false, .thumbnailOrientation = 6}, none)},
        {"value 0", block({.orientation = 0}, none)},
        {"value 9", block({.orientation = 9}, none)},
        {"value 0xFFFF", block({.orientation = 0xFFFF}, none)},
        {"value in the other byte order", block(six, [](TBytes& b, bool) { b[6] = b[7] = 'M'; })},
        {"type LONG", block({.orientation = 6, .type = kLong}, none)},
        {"type BYTE", block({.orientation = 6, .type = kByte}, none)},
        {"type SSHORT", block({.orientation = 6, .type = kSShort}, none)},
        {"type ASCII", block({.orientation = 6, .type = kAscii}, none)},
        {"type UNDEFINED", block({.orientation = 6, .type = kUndefined}, none)},
        {"type 0", block({.orientation = 6, .type = 0}, none)},
        {"type 99", block({.orientation = 6, .type = 99}, none)},
        {"count 0", block({.orientation = 6, .count = 0}, none)},
        {"count 2", block({.orientation = 6, .count = 2}, none)},
        {"count 0x7FFFFFFF", block({.orientation = 6, .count = 0x7FFFFFFF}, none)},
        {"count 0xFFFFFFFF", block({.orientation = 6, .count = 0xFFFFFFFF}, none)},
        {"count 0xFFFFFFFF, big-endian",
         block({.bigEndian = true, .orientation = 6, .count = 0xFFFFFFFF}, none)},
        {"byte order XX", block(six, [](TBytes& b, bool) { b[6] = b[7] = 'X'; })},
        {"byte order IM", block(six, [](TBytes& b, bool) { b[7] = 'M'; })},
        {"byte order mm", block(sixBig, [](TBytes& b, bool) { b[6] = b[7] = 'm'; })},
        {"no Exif header", block(six, [](TBytes& b, bool) { b[5] = 1; })},
        {"IFD0 beyond the block",
         block(six, [](TBytes& b, bool be) { Put32(b, At::kIfd0Offset, 0xFFFFFFF0, be); })},
        {"IFD0 at the block's end",
         block(six, [](TBytes& b, bool be) { Put32(b, At::kIfd0Offset, At::kEnd, be); })},
        {"IFD0 one short of the end",
         block(six, [](TBytes& b, bool be) { Put32(b, At::kIfd0Offset, At::kEnd - 1, be); })},
        {"IFD0 where the thumbnail's is", block({.withOrientation = false, .thumbnailOrientation = 6},
                                                [](TBytes& b, bool be) {
                                                    // 76 + 12 = 88 is the last two bytes of the value
                                                    // field of IFD1's one entry, which runs from 86 to
                                                    // 89; the next-IFD field follows at 90. The reader
                                                    // takes its entry count from these two bytes.
                                                    Put32(b, At::kIfd0Offset, At::kIfd1 + 12,
                                                          be);  // lands on the next-IFD field: no entries
                                                })},
        {"loop: IFD0 is its own next IFD",
         block({.withOrientation = false},
               [](TBytes& b, bool be) { Put32(b, At::kIfd0Next, At::kIfd0, be); })},
        {"loop: the Exif IFD is IFD0",
         block({.withOrientation = false},
               [](TBytes& b, bool be) { Put32(b, At::kExifIfdEntry + 8, At::kIfd0, be); })},
        {"loop: the Exif IFD points at itself", block({.withOrientation = false},
                                                      [](TBytes& b, bool be) {
                                                          // Rewrites the one entry of the Exif IFD: tag at +2,
                                                          // type at +4, count at +6, value at +10. It becomes
                                                          // a pointer to an Exif IFD, tag 0x8769, whose value
                                                          // 58 is the directory that holds it, so following it
                                                          // without a bound would not end.
                                                          Put16(b, At::kExifIfd + 2, 0x8769, be);
                                                          Put16(b, At::kExifIfd + 4, kLong, be);
                                                          Put32(b, At::kExifIfd + 6, 1, be);
                                                          Put32(b, At::kExifIfd + 10, At::kExifIfd, be);
                                                      })},
        {"loop: thumbnail and IFD0 point at each other",
         block({.withOrientation = false, .thumbnailOrientation = 6},
               [](TBytes& b, bool be) { Put32(b, At::kIfd1Next, At::kIfd0, be); })},
        {"Exif in APP2",
         [] {
             // The block is intact and would give 6 in an APP1 segment, marker 0xE1. Under 0xE2 it
             // must be ignored.
             TJpegOptions o{.width = 8, .height = 8};
             o.markers.emplace_back(0xE2, ExifBlock({.orientation = 6}));
             return JpegFixtures::MakeJpeg(o);
         }()},
        {"not a JPEG: the block alone", ExifBlock({.orientation = 6})},
        {"empty", TBytes{}},
        {"start marker only", TBytes{0xFF, 0xD8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.jpeg), 1) << c.name;
        auto stream = JpegFixtures::ToStream(c.jpeg);
        EXPECT_EQ(ExifValue(ReadExifOrientation(*stream)), 1) << c.name;
    }
    // A null pointer with a size other than zero must not be read from; it counts as having no
    // tag.
    EXPECT_EQ(ExifValue(ReadExifOrientation(nullptr, 100)), 1);
}

// Damage away from an intact tag of IFD0 does not hide it: loops between
// the other directories, and an entry count far beyond the data (the entries
// that are there are read).
TEST(ExifOrientation, DamageElsewhereKeepsTheTag)
{
    for (bool be : {false, true}) {
        // The thumbnail's 3 differs from the 6 of IFD0, so a reader that follows the chain and
        // lets a later directory win is caught.
        TBytes loops = ExifBlock({.bigEndian = be, .orientation = 6, .thumbnailOrientation = 3});
        Put32(loops, At::kIfd1Next, At::kIfd0, be);
        Put32(loops, At::kExifIfdNext, At::kExifIfd, be);
        EXPECT_EQ(Read(JpegWithApp1(loops)), 6);

        TBytes entries = ExifBlock({.bigEndian = be, .orientation = 6});
        // The directory has three entries, while 65535 entries of 12 bytes would take 786420
        // bytes. The bytes behind the third entry must neither be read past the end nor replace
        // the tag already there.
        Put16(entries, At::kIfd0, 0xFFFF, be);
        EXPECT_EQ(Read(JpegWithApp1(entries)), 6);
    }
}

// Every cut of the Exif data, inside its segment and of the file: never a
// crash, and 1 whenever the cut takes any of the tag's entry.
TEST(ExifOrientation, CutData)
{
    for (bool bigEndian : {false, true}) {
        const TBytes whole = ExifBlock({.bigEndian = bigEndian, .orientation = 6});
        for (size_t keep = 0; keep < whole.size(); ++keep) {
            const TBytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
            // The tag's entry ends at 6 + 10 + 12 = 28 bytes into the block. A shorter cut loses
            // part of it and must give 1; from 28 on the entry is complete, and the reader may
            // accept it or refuse the damaged block.
            const int o = Read(JpegWithApp1(cut));
            if (keep < At::kTiff + At::kOrientationEntry + 12)
                EXPECT_EQ(o, 1) << "block cut at " << keep;
            else
                EXPECT_TRUE(o == 1 || o == 6) << "block cut at " << keep;
        }
        const TBytes jpeg = JpegWithApp1(whole);
        for (size_t keep = 0; keep < jpeg.size(); ++keep) {
            const TBytes cut = JpegFixtures::CutOff(jpeg, keep);
            // The bound below adds the start marker (2), the JFIF segment (18), the marker and
            // length of APP1 (4) and the block. One byte less leaves the segment incomplete, which
            // must give 1.
            const int o = Read(cut);
            // The segment has to be whole; after it, the rest does not matter.
            EXPECT_EQ(o, keep < 2 + 18 + 4 + whole.size() ? 1 : 6) << "file cut at " << keep;
        }
    }
}

// The first Exif segment decides; an XMP segment before it is passed over.
TEST(ExifOrientation, FirstExifSegmentDecides)
{
    TJpegOptions o{.width = 8, .height = 8};
    const std::string xmp = "http://ns.adobe.com/xap/1.0/";
    o.markers.emplace_back(0xE1, TBytes(xmp.begin(), xmp.end() + 1));
    o.markers.emplace_back(0xE1, ExifBlock({.orientation = 8}));
    o.markers.emplace_back(0xE1, ExifBlock({.orientation = 3}));
    // A result of 3 would mean that the last Exif segment won, and 1 that the search ended at the
    // XMP segment, which has the same marker.
    EXPECT_EQ(Read(JpegFixtures::MakeJpeg(o)), 8);
}

// Colour profiles and the like may come first: the stream is read on as far
// as the segments go, up to the reader's limit.
TEST(ExifOrientation, ExifBehindLargeSegments)
{
    for (int large : {1, 4, 5}) {
        TJpegOptions o{.width = 8, .height = 8};
        for (int i = 0; i < large; ++i)
            o.markers.emplace_back(0xE2, TBytes(60000, uint8_t(i)));
        o.markers.emplace_back(0xE1, ExifBlock({.orientation = 7}));
        const TBytes jpeg = JpegFixtures::MakeJpeg(o);
        // Each large segment takes 60000 bytes of data plus 4 for marker and length, and 200
        // leaves room for the headers and the Exif block. Five of them give 300220. The limit
        // applies to streams: the overload for memory has to find the 7 in each case.
        const bool withinLimit = large * 60004 + 200 < int(kExifOrientationBytes);
        EXPECT_EQ(Read(jpeg), 7) << large;
        TTrickleStream trickle(jpeg, 100);
        EXPECT_EQ(ExifValue(ReadExifOrientation(trickle)), withinLimit ? 7 : 1) << large;
        EXPECT_EQ(trickle.Position(), 0);
    }
}

namespace {

// A picture larger than one tile of the turn, every pixel its own.
QImage Noise(int w, int h, QImage::Format format)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned products wrap around by definition, so each run makes the same picture.
            uint32_t v = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u;
            // Only the low 24 bits are kept as colour, so this folds higher bits into them.
            v ^= v >> 15;
            image.setPixel(x, y, 0xFF000000u | (v & 0xFFFFFF));
        }
    return image.convertToFormat(format);
}

}  // namespace

// Across the tiles of the turn, whole and in parts of any order, in every
// pixel size.
TEST(ExifOrientation, TurnsLargePicturesInParts)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_Grayscale8,
                                  QImage::Format_RGB16, QImage::Format_RGBX64}) {
        const QImage stored = Noise(150, 97, format);
        for (int o = 1; o <= 8; ++o) {
            const QImage expected = TurnedByHand(stored, o);
            ASSERT_EQ(OrientImage(stored, OrientationOf(o)), expected)
                << "orientation " << o << ", format " << format;

            // The target has the upright size from the start, and the parts below fill it; rows
            // that no part covers would differ from expected.
            QImage upright = NewOrientedImage(stored, OrientationOf(o));
            ASSERT_EQ(upright.size(), expected.size());
            const int h = upright.height();
            // These are half-open ranges of upright rows. Together they cover each row once, out
            // of order, for a height of 97 (values 1 to 4) or 150 (5 to 8). The range {h - 7, h +
            // 50} must be cut at the last row, and {-5, 0} holds no row at all.
            const int cuts[][2] = {{h - 7, h + 50}, {70, h - 7}, {0, 3}, {3, 70}, {-5, 0}};
            for (const auto& part : cuts)
                OrientRows(stored, upright, OrientationOf(o), part[0], part[1]);
            EXPECT_EQ(upright, expected) << "in parts, orientation " << o << ", format " << format;
        }
    }
}

// Rows that arrive one band at a time, each in a block of its own (as a
// decoder's store keeps them), make the same picture as the whole turn;
// rows outside the band at hand are not there to be read.
TEST(ExifOrientation, TurnsRowsAsTheyArriveInBandsOfAnyOrder)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_BGR888, QImage::Format_Grayscale8,
                                  QImage::Format_RGB16, QImage::Format_RGBX64}) {
        const QImage stored = Noise(150, 97, format);
        const int bytesPerPixel = stored.depth() / 8;
        // The length leaves out the padding at the end of a scan line, so a block holds the pixels
        // of one row and not a byte more.
        const qsizetype rowBytes = qsizetype(stored.width()) * bytesPerPixel;
        // Filled from the last row up, so row y lies in blocks[h - 1 - y]: row 0 in blocks[96].
        // The rows are therefore neither adjacent nor in order, and code that steps from one row
        // to the next by a stride would fail.
        std::vector<std::vector<uchar>> blocks;
        for (int y = stored.height() - 1; y >= 0; --y)
            blocks.emplace_back(stored.constScanLine(y), stored.constScanLine(y) + rowBytes);
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(::testing::Message() << "orientation " << o << ", format " << format);
            QImage upright = NewOrientedImage(stored, OrientationOf(o));
            const int h = stored.height();
            // The bands count stored rows, unlike the parts in the test above, which count upright
            // ones. {40, 40} is empty and must leave the rows already written as they are.
            const int bands[][2] = {{64, 65}, {h - 7, h + 50}, {0, 3},  {65, h - 7},
                                    {3, 64},  {-5, 0},         {40, 40}};
            for (const auto& band : bands) {
                // Pointers outside the band stay null, so touching such a row fails at once. The
                // loop clips the band to the picture: {90, 147} sets rows 90 to 96.
                std::vector<const uchar*> rows(size_t(h), nullptr);
                for (int y = std::max(band[0], 0); y < std::min(band[1], h); ++y)
                    rows[size_t(y)] = blocks[size_t(h - 1 - y)].data();
                OrientStoredRows(rows.data(), stored.size(), bytesPerPixel, upright, OrientationOf(o),
                                 band[0], band[1]);
            }
            EXPECT_EQ(upright, TurnedByHand(stored, o));
        }
    }
    // A picture of another size or pixel size is refused.
    const QImage stored = Noise(10, 12, QImage::Format_RGB32);
    std::vector<const uchar*> rows;
    for (int y = 0; y < stored.height(); ++y)
        rows.push_back(stored.constScanLine(y));
    // A quarter turn of 10 x 12 needs 12 x 10, so the height fits here and the width does not.
    QImage wrongSize(10, 10, QImage::Format_RGB32);
    EXPECT_THROW(
        OrientStoredRows(rows.data(), stored.size(), 4, wrongSize, TOrientation::QuarterClockwise, 0, 12),
        Exception);
    // The size is right this time, but its pixels take 4 bytes while the call states 3.
    QImage wrongDepth = NewOrientedImage(stored, TOrientation::QuarterClockwise);
    EXPECT_THROW(
        OrientStoredRows(rows.data(), stored.size(), 3, wrongDepth, TOrientation::QuarterClockwise, 0, 12),
        Exception);
}

// Pixels of less than a byte go through Qt's turns; the pixel mapping holds.
TEST(ExifOrientation, TurnsPicturesOfSmallPixels)
{
    const QImage stored = Noise(37, 21, QImage::Format_Mono);
    for (int o = 1; o <= 8; ++o) {
        // pixel() returns the colour behind a bit, so the checks below also notice a colour table
        // that got lost or swapped.
        const QImage upright = OrientImage(stored, OrientationOf(o));
        ASSERT_EQ(upright.format(), QImage::Format_Mono);
        ASSERT_EQ(upright.size(), OrientedSize(stored.size(), OrientationOf(o)));
        for (int y = 0; y < stored.height(); ++y)
            for (int x = 0; x < stored.width(); ++x)
                ASSERT_EQ(upright.pixel(StoredToOriented(QPoint(x, y), stored.size(), OrientationOf(o))),
                          stored.pixel(x, y))
                    << o;
        // Turning in parts is refused for pixels smaller than a byte, so callers need OrientImage
        // for them.
        QImage parts = NewOrientedImage(stored, OrientationOf(o));
        EXPECT_THROW(OrientRows(stored, parts, OrientationOf(o), 0, 1), Exception);
    }
    QImage wrongSize(10, 10, QImage::Format_RGB32);
    EXPECT_THROW(
        OrientRows(Noise(10, 12, QImage::Format_RGB32), wrongSize, TOrientation::QuarterClockwise, 0, 10),
        Exception);
}
