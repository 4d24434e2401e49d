// Writes the fuzz targets' seed corpora: small valid JPEGs of every kind the
// decoder meets, BMPs of every form the bitmap reads, JPEGs with Exif data of
// every orientation, and small PNG, GIF, WebP and TIFF files.
//
//   fuzz_seeds <folder>   writes <folder>/jpeg/*, <folder>/bmp/*, <folder>/exif/*, <folder>/cmdline/*,
//                         <folder>/picture/*, <folder>/settings/*, <folder>/pagetext/*, <folder>/png/*
//                         and <folder>/webp/*
#include <QColorSpace>
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnimationFixtures.h"
#include "BmpFixtures.h"
#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "PictureFixtures.h"

namespace {

namespace fs = std::filesystem;
using JpegFixtures::TColorModel;
using JpegFixtures::TJpegOptions;

// Each row names only the options in which its JPEG departs from the defaults of TJpegOptions, so
// a change of a default changes nearly every seed. The row's name becomes the file name, so two
// rows must not share one.
void WriteJpegs(const fs::path& folder)
{
    struct Seed {
        const char* name;
        TJpegOptions options;
    };
    // Designated initialisers must keep the order in which the struct declares its members, or the
    // row does not compile. The 19 by 7 and 1 by 1 pictures do not fill whole 8 by 8 blocks, so
    // their edge blocks are partly padding. Density unit 2 is dots per centimetre in JFIF: 28 of
    // them are about 71 dots per inch.
    const Seed seeds[] = {
        {"baseline", {}},
        {"odd-size", {.width = 19, .height = 7}},
        {"one-pixel", {.width = 1, .height = 1}},
        {"full-chroma", {.fullChroma = true}},
        {"grey", {.color = TColorModel::Grey}},
        {"progressive", {.width = 24, .height = 24, .progressive = true}},
        {"progressive-grey", {.color = TColorModel::Grey, .progressive = true}},
        {"two-scans", {.color = TColorModel::Grey, .twoScans = true}},
        {"restarts", {.width = 40, .height = 24, .restartInterval = 2}},
        {"restarts-progressive", {.width = 40, .height = 24, .progressive = true, .restartInterval = 1}},
        {"cmyk", {.color = TColorModel::Cmyk}},
        {"no-jfif", {.jfif = false}},
        {"dots-per-cm", {.densityUnit = 2, .xDensity = 28, .yDensity = 28}},
        {"low-quality", {.width = 32, .height = 16, .quality = 10}},
    };
    for (const Seed& seed : seeds)
        JpegFixtures::WriteFile((folder / (std::string(seed.name) + ".jpg")).string(),
                                JpegFixtures::MakeJpeg(seed.options));
}

// Builds one pattern per row at the row's depth and writes it in the row's header form, then adds
// two files shaped like the decoder's own output.
void WriteBmps(const fs::path& folder)
{
    using namespace bmpfix;
    // The depth stands twice in a row: bitCount makes the pattern's pixels, form.bitCount goes to
    // the writer. Keep the two equal when adding a row.
    struct Seed {
        const char* name;
        int bitCount;
        Form form;
    };
    // The masks say which bits of a pixel hold red, green and blue: 0xF800, 0x07E0 and 0x001F give
    // 5, 6 and 5 bits, while the 10-bit row uses 30 of its 32 bits. A headerSize of 12 is the old
    // core header; the larger values select the later headers that the row names mention.
    const Seed seeds[] = {
        {"1bit", 1, {.bitCount = 1}},
        {"4bit", 4, {.bitCount = 4}},
        {"8bit", 8, {.bitCount = 8}},
        {"8bit-few-colours", 8, {.bitCount = 8, .colorsUsed = 16}},
        {"16bit-555", 16, {.bitCount = 16}},
        {"16bit-565-fields",
         16,
         {.bitCount = 16, .compression = kBitFields, .masks = {0xF800, 0x07E0, 0x001F}}},
        {"24bit", 24, {.bitCount = 24}},
        {"32bit", 32, {.bitCount = 32}},
        {"32bit-fields", 32, {.bitCount = 32, .compression = kBitFields, .masks = {0xFF0000, 0xFF00, 0xFF}}},
        {"32bit-fields-10bit",
         32,
         {.bitCount = 32, .compression = kBitFields, .masks = {0x3FF00000, 0xFFC00, 0x3FF}}},
        {"rle8", 8, {.bitCount = 8, .compression = kRle8}},
        {"rle4", 4, {.bitCount = 4, .compression = kRle4}},
        {"top-down", 24, {.bitCount = 24, .topDown = true}},
        {"top-down-8bit", 8, {.bitCount = 8, .topDown = true}},
        {"core-header-8bit", 8, {.bitCount = 8, .headerSize = 12}},
        {"core-header-24bit", 24, {.bitCount = 24, .headerSize = 12}},
        {"v4-header", 24, {.bitCount = 24, .headerSize = 108}},
        {"v4-header-fields",
         32,
         {.bitCount = 32, .compression = kBitFields, .headerSize = 108, .masks = {0xFF0000, 0xFF00, 0xFF}}},
        {"v5-header", 8, {.bitCount = 8, .headerSize = 124}},
        {"v5-header-rle8", 8, {.bitCount = 8, .compression = kRle8, .headerSize = 124}},
        {"v2-header-fields",
         16,
         {.bitCount = 16, .compression = kBitFields, .headerSize = 52, .masks = {0xF800, 0x07E0, 0x001F}}},
        {"v3-header-alpha",
         32,
         {.bitCount = 32,
          .compression = kBitFields,
          .headerSize = 56,
          .masks = {0xFF0000, 0xFF00, 0xFF},
          .alphaMask = 0xFF000000}},
        {"os2-header-16", 8, {.bitCount = 8, .headerSize = 16}},
        {"os2-header-64-rle4", 4, {.bitCount = 4, .compression = kRle4, .headerSize = 64}},
    };
    // Both 13 and 5 are odd, so uncompressed rows below 32 bits a pixel need padding to a multiple
    // of 4 bytes: 13 pixels of 24 bits take 39 bytes and are stored as 40. A reader that mistakes
    // the row length therefore shifts every row after the first.
    for (const Seed& seed : seeds)
        WriteFile((folder / (std::string(seed.name) + ".bmp")).string(),
                  WriteBmp(Pattern(13, 5, seed.bitCount), seed.form));
    // What the decoder hands the bitmap.
    WriteFile((folder / "decoder-24bit.bmp").string(), DecoderBmp(7, 3, 24));
    WriteFile((folder / "decoder-8bit.bmp").string(), DecoderBmp(5, 3, 8));
}

// Writes all eight orientations in both byte orders, 16 JPEGs, then the bare blocks and two JPEGs
// whose orientation entry is unusual or absent.
void WriteExif(const fs::path& folder)
{
    using namespace ExifFixtures;
    for (int o = 1; o <= 8; ++o)
        for (bool bigEndian : {false, true}) {
            // The prefix is the byte order mark of the TIFF structure inside Exif, II for
            // little-endian and MM for big-endian, as in "mm-orientation-6".
            const std::string name =
                std::string(bigEndian ? "mm" : "ii") + "-orientation-" + std::to_string(o);
            // The thumbnail keeps orientation 1 throughout, so for 2 to 8 it differs from the
            // picture's own value and the two cannot be confused unnoticed. The cast is needed
            // because braces refuse to narrow an int.
            const TBytes block =
                ExifBlock({.bigEndian = bigEndian, .orientation = uint16_t(o), .thumbnailOrientation = 1});
            // Even orientations get a JFIF segment and odd ones none, so both byte orders occur
            // with and without it.
            JpegFixtures::WriteFile((folder / (name + ".jpg")).string(),
                                    JpegWithApp1(block, {.width = 8, .height = 8, .jfif = o % 2 == 0}));
            // One orientation is enough for the bare block, written once per byte order. The Exif
            // target wraps its input in an APP1 segment itself, so these bytes reach the Exif
            // parser without a JPEG around them.
            if (o == 6)
                JpegFixtures::WriteFile((folder / (name + ".exif")).string(), block);
        }
    // Exif defines the orientation as a SHORT; this entry carries it as a LONG.
    JpegFixtures::WriteFile((folder / "long-type.jpg").string(),
                            JpegWithApp1(ExifBlock({.orientation = 6, .type = kLong})));
    JpegFixtures::WriteFile((folder / "no-tag.jpg").string(),
                            JpegWithApp1(ExifBlock({.withOrientation = false})));
}

// Command lines of the export, one argument a line: every option, in both
// spellings, and a few wrong ones.
void WriteCommandLines(const fs::path& folder)
{
    // The command line target puts the program's name in front itself, so a text starts with
    // "export" or an option. It splits at each newline, and a newline at the very end would add an
    // empty argument. Cell counts of 99 and 31 lie at the top of the allowed 32 to 99 and just
    // below it; scales 8 and 0 do the same for 1 to 8. Some entries are two adjacent literals, so
    // a forgotten comma silently joins two commands.
    const char* const lines[] = {
        "export\nphoto.jpg",
        "export\n-o\npages/\n-n\n99\n--at\n-10,7\n-k\n4\n-j\n2\n-q\na.jpg\nb.bmp",
        "export\n--verbose\nc.tiff",
        "export\n--output=out.html\n--cells=40\n--at=0,0\n--per-cell=2\n--whole\n--square\n--jobs=1\n--"
        "quiet\nx.jpg",
        "export\n--glyph\n\xE2\x98\x85\n--title\n\xE5\x86\x99\xE7\x9C\x9F\n--background\n#1a2B3c\np.jpg",
        "export\n-n31\n--at\n1;2\n--background\nFFFFFF\n--bogus\n--\n-odd.jpg",
        "export\na.jpg\na.jpg",
        "export\n--phrase\n\xEF\xBD\xB6\xEF\xBE\x9E "
        "a<&\xE2\x80\xA8\xF0\x9F\x98\x80\xE3\x81\x8B\xE3\x82\x99\x01\np.jpg",
        "export\n--phrase=\xEF\xBE\x9E\xEF\xBE\x9F\xC2\xA5\xE2\x80\x8B\xCC\x81\np.jpg",
        "export\n-o\npage.png\n--scale\n3\np.jpg",
        "export\n--format=png\n--scale=8\n-o\npages/\na.jpg\nb.png",
        "export\n--format\nhtml\n--scale\n0\n-o\nx.PNG\np.jpg",
        "--help",
        "--version",
    };
    // The number in the file name is the position in the list, line0 to line13. Append new entries
    // at the end to keep the existing names.
    int i = 0;
    for (const char* line : lines) {
        // The copy from a C string stops at the first zero byte, so a seed in this list cannot
        // contain one.
        const std::string text = line;
        JpegFixtures::WriteFile((folder / ("line" + std::to_string(i++) + ".txt")).string(),
                                JpegFixtures::TBytes(text.begin(), text.end()));
    }
}

// The web page's settings text: every setting, the start values, and bad
// values and names.
void WritePageTexts(const fs::path& folder)
{
    // Each line is a name, an equals sign and a percent-encoded value, so a newline within a value
    // has to be written %0A. In the sixth text 2147483615 + 32 is 2147483647, the largest signed
    // 32-bit number. The last text collects bad values: n one below its minimum, a position with
    // one number, a plus sign before a number (%2B5) and a percent sign with no digits after it.
    const char* const texts[] = {
        "",
        "at=48%2C24\nn=32\nk=1\nglyph=%E2%97%8F\ntitle=\nbackground=%23FFFFFF\nsquare=0\nphrase=\n"
        "lookAlike=0\nmaxBytes=0\n",
        "at=-10%2C7\nn=99\nk=2046\nglyph=%E2%98%85\ntitle=%E5%86%99\nbackground=%231a2B3c\nsquare=1\n"
        "phrase=%EF%BD%B6%EF%BE%9E%20%0A\nlookAlike=1\nmaxBytes=40960",
        "glyphSet=%E7%BD%AB%E7%B7%9A\ncellBackground=1",
        "glyphSet=%E2%97%8F%E2%97%8B%EF%BD%B1%F0%9F%91%8D%F0%9F%8F%BD\ncellBackground=2",
        "at=2147483615%2C0\nn=32",
        "n=31\nbogus=1\nat=1\nglyph=%E2%97%8FA\nmaxBytes=%2B5\nbackground=%23FFF%",
    };
    // As with the command lines, the names follow the list order; the empty first text becomes an
    // empty text0.txt.
    int i = 0;
    for (const char* text : texts) {
        const std::string bytes = text;
        JpegFixtures::WriteFile((folder / ("text" + std::to_string(i++) + ".txt")).string(),
                                JpegFixtures::TBytes(bytes.begin(), bytes.end()));
    }
}

// The kinds that Qt's readers read: opaque and with transparency, a palette
// PNG, GIFs of one and two frames, lossless and lossy WebP.
void WritePictures(const fs::path& folder)
{
    using picfix::TAlpha;
    const QImage opaque = picfix::Pattern(13, 7);
    const QImage steps = picfix::Pattern(11, 6, TAlpha::Steps);
    const QImage binary = picfix::Pattern(11, 6, TAlpha::Binary);
    // Takes finished bytes rather than an image, because the GIFs and several TIFFs here are
    // assembled by the fixtures and not by a Qt writer.
    auto write = [&folder](const char* name, const picfix::TBytes& bytes) {
        picfix::WriteFile((folder / name).string(), bytes);
    };
    write("opaque.png", picfix::Encode(opaque, "png"));
    write("alpha.png", picfix::Encode(steps, "png"));
    write("palette.png", picfix::Encode(opaque.convertToFormat(QImage::Format_Indexed8), "png"));
    write("grey.png", picfix::Encode(opaque.convertToFormat(QImage::Format_Grayscale8), "png"));
    const std::vector<uint32_t> palette = picfix::GifPalette();
    write("one-frame.gif", picfix::Gif(9, 5, palette, {picfix::GifPatternFrame(9, 5)}));
    write("two-frames.gif",
          picfix::Gif(9, 5, palette, {picfix::GifPatternFrame(9, 5), picfix::GifPatternFrame(9, 5, 7)}));
    write("transparent.gif", picfix::Gif(9, 5, palette, {picfix::GifPatternFrame(9, 5)}, 4));
    write("lossless.webp", picfix::Encode(steps, "webp"));
    write("opaque.webp", picfix::Encode(opaque, "webp"));
    write("opaque.tiff", picfix::Encode(opaque, "tiff"));
    write("alpha.tiff", picfix::Encode(binary, "tiff"));
    write("mono.tiff", picfix::Encode(opaque.convertToFormat(QImage::Format_Mono), "tiff"));
    // Chunks that the PNG walk passes by, and TIFF variants that the
    // directory walk names.
    write("chunks.png",
          picfix::WithPngChunks(picfix::Encode(steps, "png"), {picfix::PngChunk("tEXt", {'T', 0, 'x'}),
                                                               picfix::PngChunk("gAMA", {0, 1, 0x86, 0xA0}),
                                                               picfix::PngChunk("quUx", {1, 2, 3})}));
    write("twelve.tiff", picfix::Tiff(5, 3, {.bitsPerSample = 12}));
    // In TIFF, photometric 5 means separated inks, hence four samples a pixel; the samples are
    // stored big-endian.
    write(
        "cmyk16-mm.tiff",
        picfix::Tiff(3, 2, {.bitsPerSample = 16, .samplesPerPixel = 4, .photometric = 5, .bigEndian = true}));
    // Sample format 3 is IEEE floating point in TIFF.
    write("float.tiff", picfix::Tiff(3, 2, {.bitsPerSample = 32, .sampleFormat = 3}));
}

// PNGs of every form the web page's decoder expands: colour and grey, with
// and without opacity, palettes with and without transparent entries, 16
// bits a sample, and chunks it passes by.
void WritePngs(const fs::path& folder)
{
    using picfix::TAlpha;
    const QImage opaque = picfix::Pattern(13, 7);
    const QImage steps = picfix::Pattern(11, 6, TAlpha::Steps);
    auto write = [&folder](const char* name, const QImage& image) {
        picfix::WriteFile((folder / name).string(), picfix::Encode(image, "png"));
    };
    write("opaque.png", opaque);
    write("alpha.png", steps);
    write("palette.png", opaque.convertToFormat(QImage::Format_Indexed8));
    write("palette-alpha.png",
          picfix::Pattern(11, 6, TAlpha::Binary).convertToFormat(QImage::Format_Indexed8));
    write("grey.png", opaque.convertToFormat(QImage::Format_Grayscale8));
    write("grey16.png", opaque.convertToFormat(QImage::Format_Grayscale16));
    write("rgba64.png", steps.convertToFormat(QImage::Format_RGBA64));
    write("rgbx64.png", opaque.convertToFormat(QImage::Format_RGBX64));
    write("mono.png", opaque.convertToFormat(QImage::Format_Mono));
    // 16-bit kinds written byte by byte, with the samples either side of
    // each rounding step to 8 bits: RGB, grey, RGB with a profile, with
    // gamma, and with a transparent colour, grey with a transparent grey.
    const std::vector<uint16_t> edges = {0, 128, 129, 385, 386, 26085, 32767, 32896, 65407, 65535, 300, 301};
    // Going from 16 to 8 bits divides by 257 and rounds: 128 gives 0 and 129 gives 1, 385 gives 1
    // and 386 gives 2. Both 300 and 301 give 1, so a transparent value of 300 can be told from 301
    // only before the reduction.
    std::vector<uint16_t> rgb;
    // Makes 12 pixels for the 4 by 3 picture, taking green and blue 3 and 7 places further on,
    // wrapping round. Pixel 10 becomes 300, 128, 26085, exactly the transparent colour given in
    // tRNS below. Changing the list or the offsets breaks that match.
    for (size_t i = 0; i < edges.size(); ++i)
        rgb.insert(rgb.end(), {edges[i], edges[(i + 3) % edges.size()], edges[(i + 7) % edges.size()]});
    const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    // An iCCP chunk holds a profile name, a zero byte, a compression method (0 is zlib) and the
    // zlib stream. The length 6 is given because the name would otherwise end at its first zero.
    // qCompress puts a four-byte length before the stream, which mid(4) removes.
    const QByteArray iccp = QByteArray("sRGB\0\0", 6) + qCompress(profile).mid(4);
    // The third argument is the PNG colour type, 2 for RGB and 0 for grey. The gAMA value 0xB18F
    // is 45455, or 1/2.2 times 100000. QtIsReference turns down the RGB picture with tRNS, so
    // SameAsQt accepts that one without comparing pixels.
    const std::pair<const char*, picfix::TBytes> sixteen[] = {
        {"rgb16-edges.png", picfix::Png16(4, 3, 2, rgb)},
        {"grey16-edges.png", picfix::Png16(4, 3, 0, edges)},
        {"rgb16-profile.png",
         picfix::Png16(4, 3, 2, rgb, {picfix::PngChunk("iCCP", picfix::TBytes(iccp.begin(), iccp.end()))})},
        {"rgb16-gamma.png", picfix::Png16(4, 3, 2, rgb, {picfix::PngChunk("gAMA", {0, 0, 0xB1, 0x8F})})},
        {"rgb16-transparent.png",
         picfix::Png16(4, 3, 2, rgb, {picfix::PngChunk("tRNS", picfix::BigEndian16({300, 128, 26085}))})},
        {"grey16-transparent.png",
         picfix::Png16(4, 3, 0, edges, {picfix::PngChunk("tRNS", picfix::BigEndian16({300}))})},
    };
    for (const auto& [name, bytes] : sixteen)
        picfix::WriteFile((folder / name).string(), bytes);
    // The lower-case first letter of quUx marks the chunk as ancillary, so a decoder that does not
    // know it may skip it. Here gAMA (40000, or 0.4) stands beside sRGB, which takes precedence
    // over it under the PNG standard.
    picfix::WriteFile(
        (folder / "chunks.png").string(),
        picfix::WithPngChunks(picfix::Encode(steps, "png"),
                              {picfix::PngChunk("gAMA", {0, 0, 0x9C, 0x40}), picfix::PngChunk("sRGB", {0}),
                               picfix::PngChunk("quUx", {1, 2, 3})}));
}

// Still WebPs as the desktop's writer makes them (lossless): opaque, with
// opacity in steps, and with opacity all or nothing.
void WriteWebps(const fs::path& folder)
{
    using picfix::TAlpha;
    const QImage opaque = picfix::Pattern(13, 7);
    const QImage steps = picfix::Pattern(11, 6, TAlpha::Steps);
    // This file and opaque.webp come from the same patterns as their namesakes in the picture
    // folder; binary.webp is made only here.
    picfix::WriteFile((folder / "lossless.webp").string(), picfix::Encode(steps, "webp"));
    picfix::WriteFile((folder / "opaque.webp").string(), picfix::Encode(opaque, "webp"));
    picfix::WriteFile((folder / "binary.webp").string(),
                      picfix::Encode(picfix::Pattern(9, 9, TAlpha::Binary), "webp"));
}

// The window's settings file as a run leaves it, and one with every value
// at an edge.
void WriteSettings(const fs::path& folder)
{
    // Binary mode keeps the newlines as written. The temporary stream is flushed and closed at the
    // end of the statement.
    const auto write = [&](const char* name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    };
    // Both folders are /tmp because the settings target insists that a folder taken from the file
    // is absolute and exists.
    write("remembered.conf",
          "[folders]\nload=/tmp\nsave=/tmp\n[page]\nopenAfterSave=true\n"
          "[preview]\nheight=500\nleft=950\nopen=true\ntop=40\nwidth=400\n"
          "[view]\nzoom=0.0625\n[window]\nheight=700\nleft=30\nmaximized=false\ntop=40\nwidth=900\n");
    // A width of 1 is the smallest the target accepts, and a relative folder must not come through
    // as a setting. @ByteArray(...) is how QSettings writes a byte array, so save is not a plain
    // string here.
    write("edges.conf",
          "[window]\nleft=-100000\ntop=100000\nwidth=1\nheight=100001\nmaximized=true\n"
          "[view]\nzoom=fit\n[folders]\nload=relative\nsave=@ByteArray(/tmp)\n");
}

// Animated GIFs: disposals, transparency, a loop count, a frame off the
// screen, an interlace-free frame cut short by its data.
void WriteAnimations(const fs::path& folder)
{
    using namespace animfix;
    const auto Write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const std::vector<TRgb> colours = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    // Disposal 2 clears the frame's area to the background, and 3 below restores what was there
    // before the frame. Either shows only in the frame that follows, so neither may come last in
    // the list.
    TFrame background = Filled(1, 1, 3, 2, 1, 0);
    background.disposal = 2;
    TFrame previous = Filled(2, 0, 4, 4, 2, 1);
    previous.disposal = 3;
    previous.transparent = 0;
    Write((folder / "disposals.gif").string(),
          Gif(6, 4, colours, {Filled(0, 0, 6, 4, 0, 5), background, previous, Filled(9, 9, 2, 2, 1)}, 3));
    Write((folder / "one.gif").string(), Gif(2, 2, colours, {Filled(0, 0, 2, 2, 1)}));
    // With a screen of 0 by 0 the header gives no usable canvas size; the single frame reaches to
    // 3 by 4.
    Write((folder / "no-screen.gif").string(), Gif(0, 0, colours, {Filled(1, 1, 2, 3, 2)}, 0, false));
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt's WebP and TIFF writers are plugins, found through the application.
    QCoreApplication app(argc, argv);
    // Checked after the application is made, since QCoreApplication takes argc by reference and
    // may remove options of its own. Nothing has been written yet when the usage text is shown.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    // The folders must exist before the writers open files in them. Existing folders are accepted,
    // so the program can run again over an old corpus, but nothing here clears it: a renamed seed
    // leaves its old file behind.
    fs::create_directories(root / "jpeg");
    fs::create_directories(root / "bmp");
    fs::create_directories(root / "exif");
    fs::create_directories(root / "cmdline");
    fs::create_directories(root / "picture");
    fs::create_directories(root / "settings");
    fs::create_directories(root / "pagetext");
    fs::create_directories(root / "png");
    fs::create_directories(root / "webp");
    fs::create_directories(root / "animation");
    // The writers share no state and each gets just its own folder, so their order is free. A new
    // one needs its folder created above as well as its call here.
    WriteJpegs(root / "jpeg");
    WriteBmps(root / "bmp");
    WriteExif(root / "exif");
    WriteCommandLines(root / "cmdline");
    WritePictures(root / "picture");
    WriteSettings(root / "settings");
    WritePageTexts(root / "pagetext");
    WritePngs(root / "png");
    WriteWebps(root / "webp");
    WriteAnimations(root / "animation");
    return 0;
}
