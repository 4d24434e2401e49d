#include "app/PreviewWindow.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "export/PageText.h"

namespace {

constexpr int kByteCountHeight = 20;

// A character's coverage of one cell of w x h pixels, 0 to 255 a pixel,
// drawn as the square-cells page asks: a full-width Japanese font, one em a
// cell.
std::vector<uint8_t> DrawMask(const QString& character, double fontPixels, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QFont font;
        font.setFamilies({QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                          QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic")});
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(std::max(1, int(std::lround(fontPixels))));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, character);
    }
    std::vector<uint8_t> mask(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            mask[size_t(y) * size_t(w) + size_t(x)] = uint8_t(qAlpha(row[x]));
    }
    return mask;
}

// The masks drawn so far, for each character at each cell size (the cells
// of one paint differ by a pixel at most), kept from one paint to the next
// while the font's size stays: a drag redraws no character, and typing a
// phrase draws only its new characters.
class TGlyphMasks {
public:
    class TCharacter {
    public:
        TCharacter(QString text, double fontPixels) : text_(std::move(text)), fontPixels_(fontPixels) {}
        const std::vector<uint8_t>& Mask(int w, int h)
        {
            auto [at, added] = masks_.try_emplace({w, h});
            if (added)
                at->second = DrawMask(text_, fontPixels_, w, h);
            return at->second;
        }

    private:
        QString text_;
        double fontPixels_;
        std::map<std::pair<int, int>, std::vector<uint8_t>> masks_;
    };

    // Before a paint with this font size and at most this many characters.
    void Begin(double fontPixels, qsizetype characters)
    {
        // Every phrase ever typed would otherwise stay.
        constexpr size_t kMostKept = 4 * PageLimits::MaxPhraseCharacters;
        if (fontPixels != fontPixels_ || characters_.size() + size_t(characters) > kMostKept) {
            characters_.clear();
            fontPixels_ = fontPixels;
        }
    }
    // Stays valid until the next Begin.
    TCharacter& Of(const QString& character)
    {
        return characters_.try_emplace(character, character, fontPixels_).first->second;
    }

private:
    double fontPixels_ = 0;
    std::map<QString, TCharacter> characters_;
};

// One channel of the background moved towards the cell's colour by the
// glyph's coverage.
inline uint32_t Blend(uint32_t background, uint32_t colour, uint32_t coverage)
{
    return (background * (255 - coverage) + colour * coverage + 127) / 255;
}

}  // namespace

void PaintPagePreview(QImage& image, const TPagePreview& preview)
{
    const TColor bg = preview.Background;
    image.fill(qRgb(bg.Red(), bg.Green(), bg.Blue()));
    const int n = preview.N;
    if (n <= 0 || image.width() <= 0 || image.height() <= 0)
        return;

    // The largest cells at the page's shape that fit, the page centred.
    const double aspect = preview.CellAspect();
    const double cellWidth = std::min(double(image.width()) / n, double(image.height()) * aspect / n);
    const double cellHeight = cellWidth / aspect;
    const double left = (image.width() - cellWidth * n) / 2;
    const double top = (image.height() - cellHeight * n) / 2;
    // Cell edges rounded to whole pixels: cells differ by a pixel at most.
    std::vector<int> xs(size_t(n) + 1), ys(size_t(n) + 1);
    for (int k = 0; k <= n; ++k) {
        xs[size_t(k)] = int(std::lround(left + cellWidth * k));
        ys[size_t(k)] = int(std::lround(top + cellHeight * k));
    }
    // FONT SIZE="1" is 10 pixels on a line of 11; square cells are one em.
    const double fontPixels = preview.SquareCells ? cellHeight : cellHeight * 10 / kPlainCellHeight;

    // The masks are shared by every paint: the preview's, and the pictures
    // a command line's batch paints on its threads.
    static std::mutex masksInUse;
    const std::lock_guard lock(masksInUse);
    static TGlyphMasks masks;
    // Each character of the page once, however often its cells show it.
    const qsizetype count = preview.Characters.isEmpty() ? 1 : preview.Characters.size();
    masks.Begin(fontPixels, count);
    std::vector<TGlyphMasks::TCharacter*> characters(size_t(count), nullptr);
    for (qsizetype k = 0; k < count; ++k)
        characters[size_t(k)] =
            &masks.Of(preview.Characters.isEmpty() ? preview.Glyph : preview.Characters[k]);
    for (int i = 0; i < n; ++i) {
        const int y0 = ys[size_t(i)], h = ys[size_t(i) + 1] - y0;
        if (h <= 0)
            continue;
        for (int j = 0; j < n; ++j) {
            const int x0 = xs[size_t(j)], w = xs[size_t(j) + 1] - x0;
            if (w <= 0)
                continue;
            const std::vector<uint8_t>& mask = characters[size_t(preview.CharacterIndex(j, i))]->Mask(w, h);
            const TColor c = preview.Cell(j, i);
            const uint32_t r = c.Red(), g = c.Green(), b = c.Blue();
            // A cell of its own background shows it around its glyph.
            const bool own = !preview.Backgrounds.empty();
            const TColor around = own ? preview.Backgrounds[size_t(i) * size_t(n) + size_t(j)] : bg;
            const uint32_t aR = around.Red(), aG = around.Green(), aB = around.Blue();
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y0 + y)) + x0;
                const uint8_t* coverage = mask.data() + size_t(y) * size_t(w);
                for (int x = 0; x < w; ++x) {
                    const uint32_t a = coverage[x];
                    if (a == 0) {
                        if (own)
                            row[x] = qRgb(int(aR), int(aG), int(aB));
                        continue;
                    }
                    row[x] = qRgb(int(Blend(aR, r, a)), int(Blend(aG, g, a)), int(Blend(aB, b, a)));
                }
            }
        }
    }
}

TPreviewWindow::TPreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);
    // The main window keeps the keyboard: the user goes on framing there.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("プレビュー"));
    // A window of its own inherits no font from its owner: without this its
    // lines take the desktop theme's font, under some themes too large for
    // the byte count's strip.
    if (owner)
        setFont(owner->font());
    ByteCountLabel = new QLabel(this);
    ByteCountLabel->setAlignment(Qt::AlignCenter);
    // Black on a pale yellow, as a note reads under any theme, over the
    // page's top.
    WarningLabel = new QLabel(this);
    WarningLabel->setWordWrap(true);
    WarningLabel->setMargin(4);
    WarningLabel->setAutoFillBackground(true);
    QPalette note = WarningLabel->palette();
    note.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    note.setColor(QPalette::WindowText, Qt::black);
    WarningLabel->setPalette(note);
    WarningLabel->hide();
    FrameTimer = new QTimer(this);
    FrameTimer->setSingleShot(true);
    connect(FrameTimer, &QTimer::timeout, this, [this] { NextFrame(); });
    resize(360, 360 + kByteCountHeight);
}

void TPreviewWindow::ShowPage(TPagePreview preview)
{
    page_ = std::move(preview);
    // A new page plays from its first frame.
    frame_ = 0;
    played_ = 0;
    FrameTimer->stop();
    if (page_.FrameCells.size() > 1)
        FrameTimer->start(page_.FrameDelaysMs[0]);
    setWindowTitle(page_.Title.isEmpty() ? QStringLiteral("プレビュー") : page_.Title);
    ByteCountLabel->setText(page_.ByteCountText());
    painted_ = false;
    update();
}

bool TPreviewWindow::Playing() const
{
    return FrameTimer->isActive();
}

void TPreviewWindow::NextFrame()
{
    const int32_t frames = int32_t(page_.FrameCells.size());
    if (frames < 2)
        return;
    int32_t next = frame_ + 1;
    if (next == frames) {
        ++played_;
        if (page_.Plays > 0 && played_ >= page_.Plays) {
            FrameTimer->stop();
            return;
        }
        next = 0;
    }
    ShowFrame(next);
}

void TPreviewWindow::ShowFrame(int32_t frame)
{
    frame_ = frame;
    page_.Cells = page_.FrameCells[size_t(frame)];
    painted_ = false;
    update();
    FrameTimer->start(page_.FrameDelaysMs[size_t(frame)]);
}

void TPreviewWindow::ShowNoPage(const QString& reason)
{
    FrameTimer->stop();
    frame_ = 0;
    page_ = {};
    ByteCountLabel->setText(reason);
    painted_ = false;
    update();
}

void TPreviewWindow::ShowWarning(const QString& warning)
{
    WarningLabel->setText(warning);
    PlaceWarning();
    WarningLabel->setVisible(!warning.isEmpty());
}

void TPreviewWindow::PlaceWarning()
{
    WarningLabel->setGeometry(0, 0, width(), WarningLabel->heightForWidth(width()));
}

QRect TPreviewWindow::PageArea() const
{
    return {0, 0, width(), std::max(0, height() - kByteCountHeight)};
}

void TPreviewWindow::resizeEvent(QResizeEvent* event)
{
    ByteCountLabel->setGeometry(0, PageArea().height(), width(), kByteCountHeight);
    PlaceWarning();
    painted_ = false;
    QWidget::resizeEvent(event);
}

void TPreviewWindow::paintEvent(QPaintEvent*)
{
    const QRect area = PageArea();
    if (!painted_ || image_.size() != area.size()) {
        image_ = QImage(area.size(), QImage::Format_RGB32);
        PaintPagePreview(image_, page_);
        painted_ = true;
    }
    QPainter painter(this);
    painter.drawImage(area.topLeft(), image_);
    painter.fillRect(QRect(0, area.height(), width(), height() - area.height()), palette().window());
}
