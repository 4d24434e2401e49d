// プレビュー: the page as a browser will show it, in a window of its own
// beside the main window, with the page's size in bytes under it.
#pragma once

#include "platform/GuiOnly.h"

#include <QImage>
#include <QWidget>

#include "export/PagePreview.h"

class QLabel;
class QTimer;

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
    // An animated page plays as the page does: each frame for its time,
    // as many times as it plays, then the last frame stays.
    int32_t ShownFrame() const { return frame_; }
    bool Playing() const;
    // Shows the next frame: what the frame timer does when the shown
    // frame's time is up (tests call it to step without waiting).
    void NextFrame();
    QTimer* FrameTimer;
    QLabel* ByteCountLabel;  // "312,455 バイト"
    QLabel* WarningLabel;    // the warning, hidden while there is none

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect PageArea() const;
    void PlaceWarning();

    void ShowFrame(int32_t frame);

    TPagePreview page_;
    int32_t frame_ = 0;
    int32_t played_ = 0;  // whole plays done
    QImage image_;        // the page painted at the window's size
    bool painted_ = false;
};
