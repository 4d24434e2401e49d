// A scroll box whose children sit at viewport coordinates: a child's pos()
// is where it shows in the visible area, scrolling moves every child by the
// same amount, and the scroll range reaches the right and bottom edges of
// all visible children, following them as they move or change size.
#pragma once

#include "platform/GuiOnly.h"

#include <QAbstractScrollArea>

class QScrollBar;

// One of the box's two scroll bars: its position is the scroll offset.
class TControlScrollBar {
public:
    explicit TControlScrollBar(QScrollBar* bar) : bar_(bar) {}
    int Position() const;
    // Kept within the current range.
    void SetPosition(int value);
    // The largest position, 0 when everything fits.
    int Maximum() const;

private:
    QScrollBar* bar_;
};

class TScrollBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent = nullptr);

    // The parent for the box's children.
    QWidget* Contents() const { return viewport(); }

    TControlScrollBar& HorzScrollBar() { return horz_; }
    TControlScrollBar& VertScrollBar() { return vert_; }

protected:
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateRange();

    TControlScrollBar horz_;
    TControlScrollBar vert_;
    bool scrolling_ = false;
    bool updating_ = false;
    bool again_ = false;
};
