// プレビュー: the page as a browser will show it, in a window of its own
// beside the main window, with the page's size in bytes under it.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>
#include <QWidget>

#include "export/PagePreview.h"

class QLabel;

// Paints the page into the whole image: the background everywhere, the
// cells at their shape, as large as fits, centred, each cell's glyph in its
// colour. The image is 32-bit RGB. Safe on any thread of a GUI
// application: 画像で保存 paints the page's picture with it too.
void PaintPagePreview(QImage& image, const TPagePreview& preview);

class TPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own that does not keep the program running.
    explicit TPreviewWindow(QWidget* owner);

    // Shows this page, captioned with its title.
    void ShowPage(TPagePreview preview);
    // Shows no page and, under it, why.
    void ShowNoPage(const QString& reason);
    // A word about the page shown (a frame that reads nothing of the
    // picture) over its top; empty for none.
    void ShowWarning(const QString& warning);

    const TPagePreview& Page() const { return page_; }
    QLabel* ByteCountLabel;  // "312,455 バイト"
    QLabel* WarningLabel;    // the warning, hidden while there is none

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect PageArea() const;
    void PlaceWarning();

    TPagePreview page_;
    QImage image_;  // the page painted at the window's size
    bool painted_ = false;
};
