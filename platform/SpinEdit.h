// The spin edit: a one-line edit whose value is its text read as an integer,
// with up and down buttons beside it.
//  - Value: the text as a signed decimal integer, MinValue when the text is
//    no integer; reading does not limit it.
//  - Typing takes only digits, "+", "-", the decimal separator and control
//    keys other than Enter; any other key is refused with a beep.
//  - The buttons and the Up/Down keys step the value by one, kept within
//    MinValue..MaxValue; a held button repeats after 400 ms, then every 100 ms.
//  - Losing the focus to another control puts a value outside the range back
//    to the nearest limit.
//  - OnChange follows every change of the text.
#pragma once

#include "platform/GuiOnly.h"

#include <QLineEdit>
#include <QTimer>
#include <cstdint>

#include "platform/Controls.h"

class QToolButton;

class TSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int32_t Value() const;
    // Writes the value, kept within the range, as the text.
    void SetValue(int32_t value);
    int32_t MinValue() const { return minValue_; }
    int32_t MaxValue() const { return maxValue_; }
    void SetMinValue(int32_t value) { minValue_ = value; }
    void SetMaxValue(int32_t value) { maxValue_ = value; }
    int32_t Increment() const { return increment_; }
    void SetIncrement(int32_t value) { increment_ = value; }

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

    TNotifyEvent OnChange;

    static constexpr int RepeatDelayMs = 400;
    static constexpr int RepeatIntervalMs = 100;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int32_t CheckValue(int64_t value) const;
    bool IsValidChar(QChar c) const;
    void Step(int direction);
    void RepeatStep();

    int32_t minValue_ = 0;
    int32_t maxValue_ = 0;
    int32_t increment_ = 1;
    QToolButton* up_;
    QToolButton* down_;
    QToolButton* held_ = nullptr;
    QTimer repeat_;
};
