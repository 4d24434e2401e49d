/*
 * Keeps the scroll range fitted to child widgets placed directly in the viewport. Viewport events
 * and an event filter on the children lead to UpdateRange, which measures them and sets both
 * scroll bars. When a bar's value changes, Qt calls scrollContentsBy, which moves the children,
 * and those moves reach the filter again. The flags scrolling_, updating_ and again_ keep this
 * circle from recursing.
 */
#include "platform/ScrollBox.h"

#include <QChildEvent>
#include <QScrollBar>
#include <algorithm>
#include <cstdint>

int TControlScrollBar::Position() const
{
    return bar_->value();
}

void TControlScrollBar::SetPosition(int value)
{
    // Qt keeps the value inside the range and, if it changes, has scrollContentsBy move the
    // children.
    bar_->setValue(value);
}

int TControlScrollBar::Maximum() const
{
    return bar_->maximum();
}

TScrollBox::TScrollBox(QWidget* parent)
    : QAbstractScrollArea(parent), horz_(horizontalScrollBar()), vert_(verticalScrollBar())
{
    setFocusPolicy(Qt::NoFocus);
    // The area not covered by children shows the window's colour.
    viewport()->setBackgroundRole(QPalette::Window);
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(8);
    UpdateRange();
}

bool TScrollBox::viewportEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                child->installEventFilter(this);
                UpdateRange();
            }
            break;
        case QEvent::ChildRemoved:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->removeEventFilter(this);
            // Outside the test above because a child removed by its own destruction no longer
            // casts to QWidget, yet the range must still shrink.
            UpdateRange();
            break;
        case QEvent::Resize:
            UpdateRange();
            break;
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->parent() == viewport()) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ShowToParent:
            case QEvent::HideToParent:
                UpdateRange();
                break;
            default:
                break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void TScrollBox::scrollContentsBy(int dx, int dy)
{
    // The children's content positions (pos + scroll offset) do not change
    // while they are moved here, so the range needs no update meanwhile.
    scrolling_ = true;
    // Hidden children move too, so that one shown later appears at its right place in the content.
    for (QObject* object : viewport()->children()) {
        if (auto* child = qobject_cast<QWidget*>(object))
            child->move(child->x() + dx, child->y() + dy);
    }
    scrolling_ = false;
    viewport()->update();
}

// Finds the farthest right and bottom edges in content coordinates and sets each range to what
// exceeds the viewport. A child at x 300, 200 wide, with the bar at 50, reaches 550; in a viewport
// 400 wide the range becomes 0..150.
void TScrollBox::UpdateRange()
{
    if (scrolling_)
        return;
    if (updating_) {
        again_ = true;
        return;
    }
    updating_ = true;
    // Setting a range may scroll (the position is kept inside it) or show or
    // hide a scroll bar, which resizes the viewport; go again until stable.
    for (int round = 0; round < 4; ++round) {
        // Set again by a nested call when the setters below raise events; the cap of four rounds
        // ends a layout that never settles.
        again_ = false;
        const int64_t h = horizontalScrollBar()->value();
        const int64_t v = verticalScrollBar()->value();
        int64_t right = 0;
        int64_t bottom = 0;
        for (QObject* object : viewport()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            // Tests the child's own hidden state, so a shown child counts even while its window is
            // not on screen.
            if (!child || child->isHidden())
                continue;
            right = std::max<int64_t>(right, child->x() + child->width() + h);
            bottom = std::max<int64_t>(bottom, child->y() + child->height() + v);
        }
        const QSize page = viewport()->size();
        // Content smaller than the page gives a negative difference, which becomes 0: nothing to
        // scroll.
        const auto limit = [](int64_t value) { return int(std::clamp<int64_t>(value, 0, INT32_MAX)); };
        horizontalScrollBar()->setPageStep(std::max(1, page.width()));
        verticalScrollBar()->setPageStep(std::max(1, page.height()));
        horizontalScrollBar()->setRange(0, limit(right - page.width()));
        verticalScrollBar()->setRange(0, limit(bottom - page.height()));
        if (!again_)
            break;
    }
    updating_ = false;
}
