#include "platform/ComboBox.h"

#include <QLineEdit>
#include <QValidator>

#include "platform/Cp932.h"

namespace {

// Keeps the text within the limit as an edit with a length limit does: what
// was typed or pasted is cut to what fits (the characters just before the
// cursor, the end of the insertion, go first), and a key that fits nothing
// changes nothing.
class TByteLengthValidator : public QValidator {
public:
    TByteLengthValidator(const int& limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int& cursor) const override
    {
        if (limit_ <= 0)
            return Acceptable;
        while (Cp932Length(input) > limit_ && cursor > 0) {
            // A whole character: both halves of a surrogate pair.
            const int length =
                cursor >= 2 && input[cursor - 1].isLowSurrogate() && input[cursor - 2].isHighSurrogate() ? 2
                                                                                                         : 1;
            cursor -= length;
            input.remove(cursor, length);
        }
        return Cp932Length(input) <= limit_ ? Acceptable : Invalid;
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
