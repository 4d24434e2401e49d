// An editable drop-down list. Whatever stands in its edit is its text;
// picking an item puts the item there. MaxLength counts bytes of code page
// 932, as the text will be stored, so one full-width or two half-width
// characters fit in 2; a paste is cut to what fits.
#pragma once

#include "platform/GuiOnly.h"

#include <QComboBox>

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent = nullptr);

    QString Text() const { return currentText(); }
    void SetText(const QString& text) { setEditText(text); }

    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int bytes);

private:
    int maxLength_ = 0;
};
