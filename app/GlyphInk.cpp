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
#include "engine/Exceptions.h"

namespace {

// FONT SIZE="1" and the square cells' x-small: 10 px in both browsers.
constexpr int kPagePixels = 10;
// The path is drawn this many times larger and its coverage averaged down:
// browsers place glyphs at fractions of a pixel, so no one pixel grid is
// theirs.
constexpr int kScale = 4;

}  // namespace

double PageGlyphInk(char32_t ch)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw Exception("見た目の色: a glyph's outline needs Qt's GUI application");
    QFont font;
    font.setFamilies({QStringLiteral("MS Gothic"), QStringLiteral("Hiragino Kaku Gothic ProN"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("VL Gothic")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kPagePixels * kScale);
    const char32_t text[] = {ch};
    QTextLayout layout(QString::fromUcs4(text, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();

    QPainterPath path;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(at[i]));
    }
    path.setFillRule(Qt::WindingFill);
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
    // A browser blends a text pixel's coverage a into the background in
    // sRGB: black on white shows 255 * (1 - a), whose ink is 1 - its
    // luminance in linear light.
    double ink = 0;
    for (int y = 0; y < h; y += kScale)
        for (int x = 0; x < w; x += kScale) {
            int sum = 0;
            for (int dy = 0; dy < kScale; ++dy) {
                const uchar* row = image.constScanLine(y + dy);
                for (int dx = 0; dx < kScale; ++dx)
                    sum += row[x + dx];
            }
            const double a = sum / (255.0 * kScale * kScale);
            ink += 1 - SrgbToLinear(uint8_t(std::lround(255 * (1 - a))));
        }
    return ink;
}

void UseOutlineCoverage()
{
    SetGlyphInkSource(&PageGlyphInk);
}
