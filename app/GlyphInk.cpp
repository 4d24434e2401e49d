#include "app/GlyphInk.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>

#include "engine/ColourScience.h"
#include "engine/GlyphCoverage.h"
#include "engine/GlyphShapes.h"
#include "engine/Exceptions.h"

namespace {

// FONT SIZE="1" and the square cells' x-small: 10 px in both browsers.
constexpr int kPagePixels = 10;
// The path is drawn this many times larger and its coverage averaged down:
// browsers place glyphs at fractions of a pixel, so no one pixel grid is
// theirs.
constexpr int kScale = 4;

// The page's font at kScale times its size.
QFont PageFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Gothic"), QStringLiteral("Hiragino Kaku Gothic ProN"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("VL Gothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kPagePixels * kScale);
    return font;
}

// The outline of ch as the layout sets it: the pen at x = 0, the baseline
// at y = `lineAscent`; `ascent` and `descent` the font's that draws it.
// Empty with no glyph.
QPainterPath GlyphPath(char32_t ch, double* lineAscent = nullptr, double* ascent = nullptr,
                       double* descent = nullptr, bool* found = nullptr)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception("見た目の色: a glyph's outline needs Qt's GUI application");
    const char32_t text[] = {ch};
    QTextLayout layout(QString::fromUcs4(text, 1), PageFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    QPainterPath path;
    if (lineAscent)
        *lineAscent = layout.lineAt(0).ascent();
    if (found)
        *found = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (found && raw.supportsCharacter(uint(ch)))
            *found = true;
        if (ascent)
            *ascent = raw.ascent();
        if (descent)
            *descent = raw.descent();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(at[i]));
    }
    path.setFillRule(Qt::WindingFill);
    return path;
}

// The ink of a page pixel whose area the glyph covers by a (0..1): a
// browser blends a text pixel's coverage into the background in sRGB, so
// black on white shows 255 * (1 - a), whose ink is 1 - its luminance in
// linear light.
double PixelInk(double a)
{
    return 1 - SrgbToLinear(uint8_t(std::lround(255 * (1 - a))));
}

}  // namespace

bool PageGlyphInkMap(char32_t ch, int32_t width, int32_t height, float* coverage)
{
    double lineAscent = 0, ascent = 0, descent = 0;
    bool found = false;
    const QPainterPath path = GlyphPath(ch, &lineAscent, &ascent, &descent, &found);
    if (!found)
        return false;
    // The line of the cell's height: its half-leading above the ascent.
    const double lineHeight = double(height) * kScale;
    const double baseline = (lineHeight - (ascent + descent)) / 2 + ascent;
    QImage image(width * kScale, height * kScale, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, baseline - lineAscent);
        painter.fillPath(path, Qt::black);
    }
    for (int32_t v = 0; v < height; ++v)
        for (int32_t u = 0; u < width; ++u) {
            int sum = 0;
            for (int dy = 0; dy < kScale; ++dy) {
                const uchar* row = image.constScanLine(v * kScale + dy);
                for (int dx = 0; dx < kScale; ++dx)
                    sum += row[u * kScale + dx];
            }
            coverage[size_t(v) * size_t(width) + size_t(u)] =
                float(PixelInk(sum / (255.0 * kScale * kScale)));
        }
    return true;
}

double PageGlyphInk(char32_t ch)
{
    const QPainterPath path = GlyphPath(ch);
    const QRectF box = path.boundingRect();
    if (box.isEmpty())
        return 0;
    // Whole cells of kScale pixels around the glyph, so that the average of
    // each kScale x kScale block is one page pixel.
    const int left = int(std::floor(box.left() / kScale)) * kScale - kScale;
    const int top = int(std::floor(box.top() / kScale)) * kScale - kScale;
    const int w = (int(std::ceil(box.right() / kScale)) + 1) * kScale - left;
    const int h = (int(std::ceil(box.bottom() / kScale)) + 1) * kScale - top;
    QImage image(w, h, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-left, -top);
        painter.fillPath(path, Qt::black);
    }
    double ink = 0;
    for (int y = 0; y < h; y += kScale)
        for (int x = 0; x < w; x += kScale) {
            int sum = 0;
            for (int dy = 0; dy < kScale; ++dy) {
                const uchar* row = image.constScanLine(y + dy);
                for (int dx = 0; dx < kScale; ++dx)
                    sum += row[x + dx];
            }
            ink += PixelInk(sum / (255.0 * kScale * kScale));
        }
    return ink;
}

void UseOutlineCoverage()
{
    SetGlyphInkSource(&PageGlyphInk);
    SetGlyphInkMapSource(&PageGlyphInkMap);
}
