// A top-level window that owns components. Its bounds are given as the
// outer rectangle, frame and title bar included; the client area is what
// remains once the window manager's frame is known. Those first bounds are
// also the least the window can be made: the user may only enlarge it.
#pragma once

#include "platform/GuiOnly.h"

#include <QRect>
#include <QWidget>
#include <optional>

#include "engine/Component.h"

class TForm : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    void SetOuterBounds(int left, int top, int width, int height);
    QRect OuterBounds() const { return outer_; }
    // A place and size for the client area instead of the first bounds (a
    // window remembered from an earlier run), no smaller than they allow.
    void SetClientBounds(const QRect& bounds);
    // The client area in the normal state: the window's own while it is
    // in it, else the last it had there (or was given before it was shown),
    // which an un-maximised window comes back to.
    QRect NormalBounds() const;

protected:
    bool event(QEvent* event) override;

private:
    void FitClientToFrame();

    QRect outer_;
    std::optional<QRect> client_;
    QRect normal_;
    bool framed_ = false;
};
