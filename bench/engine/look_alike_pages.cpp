// Writes the pages that scripts/bench-look-alike.sh renders in browsers:
// for each of eight photographs drawn here (portraits and landscapes, dark
// and bright), the page of the whole picture at 99 cells with square cells,
// plain and with 見た目の色, for ● and ■ on white and on black; and each
// picture's block colours (99 lines of 99 "RRGGBB"). Prints one line per
// page: "<picture> <glyph> <background> plain|look-alike <file> <blocks>".
//   look_alike_pages DIR
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>
#include <fstream>
#include <functional>

#include "engine/CellAverage.h"
#include "export/HtmlExport.h"
#include "platform/Cp932.h"
#include "engine/Exceptions.h"

namespace {

constexpr int kSide = 594;  // 6 pixels a cell at 99 cells

// Fine noise of a photograph's grain over the whole picture.
void Grain(QImage& image, int amount, quint32 seed)
{
    // A fixed seed gives the same grain on each run, so the pages of two runs can be compared.
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        // Treating a line as QRgb values needs a format of 32 bits a pixel, which Draw's
        // Format_RGB32 provides.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded excludes its upper end: for an amount of 6 it gives 0 to 12, so d runs from
            // -6 to 6. The one d serves all three channels, which changes the brightness and
            // hardly the hue.
            const int d = int(random.bounded(2 * amount + 1)) - amount;
            // Without the clamp a bright channel would spill over: the snow field's blue of 255
            // plus 5 would be 260, which qRgb cuts to 4.
            const auto c = [d](int v) { return std::clamp(v + d, 0, 255); };
            row[x] = qRgb(c(qRed(row[x])), c(qGreen(row[x])), c(qBlue(row[x])));
        }
    }
}

// Paints a square picture with the given function and then lays the grain over it, so that flat
// areas get noise too.
QImage Draw(const std::function<void(QPainter&)>& paint, int grain, quint32 seed)
{
    QImage image(kSide, kSide, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill settles whatever the paint function leaves
    // uncovered.
    image.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before Grain
        // changes the pixels directly and the image is returned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
    }
    Grain(image, grain, seed);
    return image;
}

// Stops are fractions of the way from one y to the other: with the defaults 0.6 lies at y = 356.4.
// Beyond the last stop its colour simply continues, so a list may end before 1. The positions are
// the picture's coordinates, not the filled rectangle's.
QLinearGradient Vertical(std::initializer_list<std::pair<double, QColor>> stops, double from = 0,
                         double to = kSide)
{
    QLinearGradient g(0, from, 0, to);
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

// Draws a head and shoulders from back to front: each shape covers part of the one before, so the
// order of the calls matters. The face, eyes and mouth share the centre line x = 297.
void Face(QPainter& p, QColor skin, QColor hair, QColor shirt)
{
    p.setPen(Qt::NoPen);
    p.setBrush(shirt);
    // The ellipse reaches down to y = 760, past the picture's 594, so only the shoulders show.
    p.drawEllipse(QRectF(97, 430, 400, 330));
    p.setBrush(hair);
    p.drawEllipse(QRectF(162, 70, 270, 330));
    // The light's centre lies up and left of the face's centre at (297, 270), which shades the
    // right cheek and the chin.
    QRadialGradient light(270, 220, 190);
    light.setColorAt(0, skin.lighter(115));
    light.setColorAt(1, skin.darker(140));
    p.setBrush(light);
    p.drawEllipse(QRectF(190, 130, 214, 280));
    // The neck keeps the face's brush. It starts 170 pixels from the light's centre, whose radius
    // is 190, so it comes out at or near the darkest skin tone. It ends at y = 450, overlapping
    // the shirt that begins at 430.
    p.drawRect(QRectF(262, 390, 70, 60));
    p.setBrush(QColor(40, 30, 25));
    p.drawEllipse(QRectF(240, 240, 30, 16));
    p.drawEllipse(QRectF(324, 240, 30, 16));
    p.setBrush(QColor(170, 70, 70));
    p.drawEllipse(QRectF(262, 340, 70, 20));
}

// The name becomes part of the file names and the first field of the printed lines, whose fields
// are parted by spaces, so it should hold no space.
struct TPicture {
    const char* name;
    QImage image;
};

// Builds the pictures anew on each call. Each drawn one has its own grain seed, and the grain's
// strength differs with the scene, from 3 for the night city to 10 for the forest.
std::vector<TPicture> Pictures()
{
    std::vector<TPicture> pictures;
    pictures.push_back(
        {"portrait-bright", Draw(
                                [](QPainter& p) {
                                    p.fillRect(
                                        0, 0, kSide, kSide,
                                        Vertical({{0, QColor(235, 240, 250)}, {1, QColor(190, 205, 225)}}));
                                    Face(p, QColor(238, 200, 170), QColor(120, 80, 40), QColor(70, 110, 170));
                                },
                                6, 1)});
    pictures.push_back(
        {"portrait-dark",
         Draw(
             [](QPainter& p) {
                 p.fillRect(0, 0, kSide, kSide, Vertical({{0, QColor(25, 22, 30)}, {1, QColor(8, 8, 12)}}));
                 Face(p, QColor(150, 105, 80), QColor(20, 15, 12), QColor(90, 20, 25));
             },
             4, 2)});
    pictures.push_back(
        {"mountains-day",
         Draw(
             [](QPainter& p) {
                 // The sky's last stop is at 0.6, so from y = 356 down the pale blue stays even
                 // behind the mountains.
                 p.fillRect(0, 0, kSide, kSide,
                            Vertical({{0, QColor(60, 120, 210)}, {0.6, QColor(170, 210, 240)}}));
                 p.setPen(Qt::NoPen);
                 p.setBrush(QColor(110, 115, 130));
                 p.drawPolygon(QPolygonF(
                     {{0, 420}, {180, 170}, {330, 360}, {450, 210}, {594, 400}, {594, 594}, {0, 594}}));
                 p.setBrush(QColor(245, 248, 252));
                 // The snow cap shares the peak (180, 170) with the mountain, and its lower
                 // corners lie on or close to the two slopes, so it does not stick out into the
                 // sky.
                 p.drawPolygon(QPolygonF({{140, 225}, {180, 170}, {222, 228}, {190, 215}}));
                 // Drawn after the mountains to cover their feet. The gradient runs from 430 to
                 // 594 like the rectangle; with the default range the meadow would start well into
                 // its darker end.
                 p.fillRect(QRectF(0, 430, kSide, 164),
                            Vertical({{0, QColor(70, 130, 50)}, {1, QColor(30, 80, 25)}}, 430, 594));
             },
             8, 3)});
    pictures.push_back(
        {"sunset-sea", Draw(
                           [](QPainter& p) {
                               p.fillRect(0, 0, kSide, kSide,
                                          Vertical({{0, QColor(40, 30, 90)},
                                                    {0.45, QColor(240, 120, 50)},
                                                    {0.55, QColor(255, 200, 90)}}));
                               QRadialGradient sun(300, 300, 60);
                               sun.setColorAt(0, QColor(255, 250, 220));
                               // The alpha of 0 at the rim lets the sun fade into the sky. The
                               // gradient's radius equals the disc's, 60, so no edge shows.
                               sun.setColorAt(1, QColor(255, 170, 60, 0));
                               p.setPen(Qt::NoPen);
                               p.setBrush(sun);
                               p.drawEllipse(QPointF(300, 300), 60, 60);
                               // The sea comes after the sun and hides the part of the disc below
                               // y = 330, which reaches down to 360.
                               p.fillRect(
                                   QRectF(0, 330, kSide, 264),
                                   Vertical({{0, QColor(150, 70, 50)}, {1, QColor(20, 20, 50)}}, 330, 594));
                           },
                           6, 4)});
    pictures.push_back(
        {"night-city",
         Draw(
             [](QPainter& p) {
                 p.fillRect(0, 0, kSide, kSide, Vertical({{0, QColor(5, 8, 25)}, {1, QColor(25, 20, 40)}}));
                 QRandomGenerator random(7);
                 for (int b = 0; b < 14; ++b) {
                     // Buildings are 40 wide with gaps of 4 and 150 to 449 high. The last begins
                     // at x = 572 and is cut off by the picture's edge at 594.
                     const int x = b * 44, h = 150 + int(random.bounded(300));
                     p.fillRect(x, kSide - h, 40, h, QColor(15 + b, 18, 28));
                     // Of 40 tries about a third light a window. The offsets keep it inside the
                     // building: across, 4 + 29 + 5 = 38 of 40 pixels at most; down, it ends at
                     // least 2 pixels above the ground.
                     for (int w = 0; w < 40; ++w)
                         if (random.bounded(3) == 0)
                             p.fillRect(x + 4 + int(random.bounded(30)),
                                        kSide - h + 8 + int(random.bounded(uint(h - 16))), 5, 7,
                                        QColor(255, 210, 120));
                 }
             },
             3, 5)});
    pictures.push_back(
        {"snow-field", Draw(
                           [](QPainter& p) {
                               p.fillRect(0, 0, kSide, kSide,
                                          Vertical({{0, QColor(200, 220, 240)},
                                                    {0.4, QColor(250, 252, 255)},
                                                    {1, QColor(225, 232, 242)}}));
                               p.setPen(Qt::NoPen);
                               for (int t = 0; t < 6; ++t) {
                                   p.setBrush(QColor(40, 70, 50));
                                   // Writing 60.0 makes the sum a double. An int that is not a
                                   // constant would be a narrowing conversion inside the braces
                                   // and would not compile.
                                   p.drawPolygon(QPolygonF(
                                       {{60.0 + t * 90, 380}, {90.0 + t * 90, 250}, {120.0 + t * 90, 380}}));
                               }
                           },
                           5, 6)});
    pictures.push_back({"forest", Draw(
                                      [](QPainter& p) {
                                          p.fillRect(
                                              0, 0, kSide, kSide,
                                              Vertical({{0, QColor(120, 170, 90)}, {1, QColor(20, 50, 20)}}));
                                          p.setPen(Qt::NoPen);
                                          for (int t = 0; t < 12; ++t) {
                                              p.setBrush(QColor(60 + t * 5, 40, 20));
                                              // Trunks are 14 wide and 48 apart, and reach from y
                                              // = 120 to the lower edge at 594.
                                              p.drawRect(QRectF(20 + t * 48, 120, 14, 474));
                                              p.setBrush(QColor(30, 90 + t * 8, 30));
                                              // The crown is centred on its trunk, 20 + 7 = 27,
                                              // and hides the trunk's top. At 90 wide it overlaps
                                              // its neighbours, so each later tree stands in front
                                              // of the one before.
                                              p.drawEllipse(QPointF(27 + t * 48, 120), 45, 70);
                                          }
                                      },
                                      10, 7)});
    // The test pictures' photograph-like sample.
    QImage sample(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // As DetailSample draws it: smooth gradients, edges, fine noise.
            const int r = (x * 255 / kSide + ((x / 37 + y / 53) % 2) * 40) & 0xFF;
            const int g = (y * 255 / kSide + ((x * y) % 17)) & 0xFF;
            const int b = ((x + y) * 255 / (2 * kSide) + ((x / 11) % 3) * 20) & 0xFF;
            sample.setPixel(x, y, qRgb(r, g, b));
        }
    // This picture goes in without Grain, as its formulas already contain fine noise.
    pictures.push_back({"detail-sample", sample});
    return pictures;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication has by now taken the options it knows, such as -platform, out of argc and argv,
    // so just the directory may remain.
    if (argc != 2) {
        std::fprintf(stderr, "usage: look_alike_pages DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    try {
        for (const TPicture& picture : Pictures()) {
            picture.image.save(dir.filePath(QStringLiteral("%1.png").arg(QString::fromLatin1(picture.name))));
            // The rows point into the picture's own pixels and copy nothing, so the image must
            // stay unchanged for as long as the grid reads from it.
            const TStridedRows strided{picture.image.constScanLine(0), picture.image.bytesPerLine()};
            const TPixelRows rows = strided.Rows(picture.image.width(), picture.image.height(), 4);
            const TCellFrame frame = WholePictureFrame(kSide, kSide, 99);
            // One grid serves the block file and the picture's eight pages, so a page is compared
            // with the very averages it was built from.
            TCellGrid grid(rows, frame);
            const std::string blocks =
                dir.filePath(QStringLiteral("%1.blocks").arg(QString::fromLatin1(picture.name)))
                    .toStdString();
            {
                // The inner block closes the stream, so the colours are written out before a
                // printed line names the file.
                std::ofstream out(blocks);
                for (int i = 0; i < frame.N; ++i) {
                    for (int j = 0; j < frame.N; ++j)
                        out << ColorText(grid.Cell(frame.X0 + j, frame.Y0 + i))
                            << (j + 1 < frame.N ? " " : "\n");
                }
            }
            for (const char* glyph : {"●", "■"})
                for (const TColor background : {clWhite, clBlack})
                    for (const bool lookAlike : {false, true}) {
                        TExportInputs inputs;
                        inputs.x0 = frame.X0;
                        inputs.y0 = frame.Y0;
                        inputs.n = frame.N;
                        // The source holds the glyph as UTF-8, while the page inputs take it in
                        // code page 932.
                        inputs.glyph = ToCp932(QString::fromUtf8(glyph));
                        inputs.background = background;
                        inputs.square = true;
                        inputs.lookAlike = lookAlike;
                        const char* bg = background == clWhite ? "white" : "black";
                        const char* way = lookAlike ? "look-alike" : "plain";
                        // The name spells the glyph as circle or square to stay within ASCII. The
                        // comparison goes through std::string because two char pointers would
                        // compare addresses, not text.
                        const std::string file =
                            dir.filePath(QStringLiteral("%1-%2-%3-%4.htm")
                                             .arg(QString::fromLatin1(picture.name))
                                             .arg(glyph == std::string("●") ? "circle" : "square")
                                             .arg(QString::fromLatin1(bg), QString::fromLatin1(way)))
                                .toStdString();
                        WritePageFile(file, BuildExportPage(inputs, grid.ReadPixel()));
                        // Printed after the page is written, so if an exception ends the run, the
                        // lines already printed name pages that were finished.
                        std::printf("%s %s %s %s %s %s\n", picture.name, glyph, bg, way, file.c_str(),
                                    blocks.c_str());
                    }
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "look_alike_pages: %s\n", e.Message().c_str());
        return 1;
    }
    return 0;
}
