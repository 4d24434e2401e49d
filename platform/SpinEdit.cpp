/*
 * An integer edit whose text is the only store of the value: Value parses it, SetValue writes it,
 * and Step does both. Arrow keys, button presses and the repeat timer all end in Step. Typed
 * characters pass a filter and go straight into the text, so it can be out of range or no number
 * for a while; leaving the field or stepping applies the limits. Each change of the text reaches
 * OnChange through textChanged.
 */
#include "platform/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>

namespace {
constexpr int ButtonWidth = 15;
}

TSpinEdit::TSpinEdit(QWidget* parent)
    : QLineEdit(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    // Characters arrive as key presses only, so the filter sees every one.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The buttons lie on top of the edit, so the margin keeps the text from running beneath them.
    setTextMargins(0, 0, ButtonWidth, 0);
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::ArrowCursor);
        b->installEventFilter(this);
    }
    repeat_.setSingleShot(false);
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, [this] { RepeatStep(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        Dispatch([this] {
            if (OnChange)
                OnChange(this);
        });
    });
    SetValue(0);
}

int32_t TSpinEdit::Value() const
{
    bool ok = false;
    const int value = text().toInt(&ok, 10);
    // The key filter lets "-" or "5-3" through; neither parses, nor does a number beyond 32 bits,
    // and each gives minValue_.
    return ok ? value : minValue_;
}

// Equal limits, as by default, mean no range at all. With limits 1 and 10, 14 becomes 10; a
// maximum below the minimum gives the minimum.
int32_t TSpinEdit::CheckValue(int64_t value) const
{
    if (maxValue_ != minValue_)
        value = std::clamp<int64_t>(value, minValue_, std::max(minValue_, maxValue_));
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void TSpinEdit::SetValue(int32_t value)
{
    setText(QString::number(CheckValue(value)));
}

void TSpinEdit::Step(int direction)
{
    // Computed in 64 bits, so a step up from INT32_MAX is limited instead of overflowing. With
    // limits 0 and 100, a typed 250 steps up to 251 and is written as 100.
    SetValue(CheckValue(int64_t(Value()) + int64_t(direction) * increment_));
}

bool TSpinEdit::IsValidChar(QChar c) const
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return c != QLatin1Char('\r') && c != QLatin1Char('\n');
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (c == QLatin1Char('+') || c == QLatin1Char('-'))
        return true;
    return QString(c) == QLocale::system().decimalPoint();
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Up:
            Step(+1);
            return;
        case Qt::Key_Down:
            Step(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            QApplication::beep();
            return;
        default:
            break;
    }
    const QString typed = event->text();
    // Keys without text, such as Left or Home, pass because all_of is true for an empty string.
    if (!std::all_of(typed.begin(), typed.end(), [this](QChar c) { return IsValidChar(c); })) {
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move of the focus to another control of the window counts; a
    // switch to another window or a popup does not.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Text that is no integer reads as minValue_, which is within the range, so it is left as it
    // stands.
    const int32_t value = Value();
    if (CheckValue(value) != value)
        SetValue(value);
}

void TSpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int h = height();
    up_->setGeometry(width() - ButtonWidth, 0, ButtonWidth, h / 2);
    // Takes the rest of an odd height: 21 pixels split into 10 and 11.
    down_->setGeometry(width() - ButtonWidth, h / 2, ButtonWidth, h - h / 2);
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && (button == up_ || button == down_)) {
        // The second press of a quick pair arrives as a double click; without it, fast clicking
        // would lose steps.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                // The buttons refuse the focus themselves, so the press gives it to the edit.
                setFocus(Qt::MouseFocusReason);
                held_ = button;
                repeat_.start(RepeatDelayMs);
                Step(button == up_ ? +1 : -1);
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                held_ = nullptr;
                repeat_.stop();
            }
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void TSpinEdit::RepeatStep()
{
    // The first timeout comes after RepeatDelayMs; from here on the shorter interval applies. The
    // timer runs on while the pointer is off the button, so stepping resumes when it returns.
    repeat_.setInterval(RepeatIntervalMs);
    // Steps only while the pointer is still on the held button.
    if (held_ && held_->isDown())
        Step(held_ == up_ ? +1 : -1);
}
