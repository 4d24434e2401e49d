#include "platform/ComboBox.h"

#include <QLineEdit>
#include <QValidator>

#include "platform/Cp932.h"

namespace {

// Refuses every edit that would make the text longer than the limit.
class TByteLengthValidator : public QValidator {
public:
    TByteLengthValidator(const int& limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override
    {
        return limit_ <= 0 || Cp932Length(input) <= limit_ ? Acceptable : Invalid;
    }

private:
    const int& limit_;
};

}  // namespace

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The text typed is the value: Enter adds no item, and nothing is
    // completed from the items.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setValidator(new TByteLengthValidator(maxLength_, this));
}

void TComboBox::SetMaxLength(int bytes)
{
    maxLength_ = bytes;
}
