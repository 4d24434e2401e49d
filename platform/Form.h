// A top-level window that owns components. Its bounds are given as the
// outer rectangle, frame and title bar included; the client area is what
// remains once the window manager's frame is known.
#pragma once

#include "platform/GuiOnly.h"

#include <QRect>
#include <QWidget>

#include "platform/Component.h"

class TForm : public QWidget, public TComponent {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    void SetOuterBounds(int left, int top, int width, int height);
    QRect OuterBounds() const { return outer_; }

protected:
    bool event(QEvent* event) override;

private:
    void FitClientToFrame();

    QRect outer_;
    bool framed_ = false;
};
