/*
 * Drives a TSpinEdit with simulated keys, clicks and focus moves, then checks its text, the
 * integer read from it and the changes it reports. The fixture gives it the range 32 to 99, two
 * characters at most and the focus in a shown window. Tests use setText to plant a starting text
 * directly and Retype to send it through the key handling.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>

#include "WindowTest.h"
#include "platform/SpinEdit.h"

namespace {

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(200, 100);
        spin = new TSpinEdit(&window);
        spin->setGeometry(10, 10, 89, 21);
        spin->SetMinValue(32);
        spin->SetMaxValue(99);
        spin->SetValue(32);
        spin->setMaxLength(2);
        // Attached after SetValue, so the setup's own value is not in changes when a test begins.
        spin->OnChange = [this](QObject*) { changes.push_back(spin->text()); };
        other = new QLineEdit(&window);
        other->setGeometry(10, 50, 80, 20);
        window_test::ShowActive(&window);
        spin->setFocus();
    }
    // Delete empties the field before the keys arrive, so a retype of "5" reports two texts: the
    // empty one, then "5".
    void Retype(const QString& keys)
    {
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Delete);
        QTest::keyClicks(spin, keys);
    }

    QWidget window;
    TSpinEdit* spin = nullptr;
    QLineEdit* other = nullptr;
    std::vector<QString> changes;
};

TEST_F(SpinEditTest, ValueIsTheTextReadAsAnIntegerOrTheMinimum)
{
    // Value does not clamp: 5, -7 and 0 come back although they lie below 32. Only text that is no
    // integer gives the minimum, "3." included.
    const std::pair<QString, int32_t> cases[] = {
        {"5", 5}, {"-7", -7}, {"+4", 4}, {"", 32}, {"-", 32}, {"+", 32}, {"3.", 32}, {"0", 0},
    };
    for (const auto& [text, value] : cases) {
        spin->setText(text);
        EXPECT_EQ(spin->Value(), value) << text.toStdString();
    }
}

TEST_F(SpinEditTest, TypingTakesDigitsSignsAndDecimalSeparatorOnly)
{
    Retype("a5");
    EXPECT_EQ(spin->text(), "5");
    Retype("-1");
    EXPECT_EQ(spin->text(), "-1");
    // Two characters at most.
    Retype("123");
    EXPECT_EQ(spin->text(), "12");
    // Enter is refused too.
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(spin->text(), "12");
    Retype("x ");
    EXPECT_EQ(spin->text(), "");
}

TEST_F(SpinEditTest, EveryTextChangeRaisesOnChange)
{
    Retype("5");
    const std::vector<QString> expected{"", "5"};
    EXPECT_EQ(changes, expected);
    // 5 + 1 is still below the range, so the step lands on 32, not 6.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(changes.back(), "32");
}

TEST_F(SpinEditTest, LosingTheFocusPutsTheValueBackIntoRange)
{
    // Only a readable integer is corrected; an empty text or a lone sign stays, though Value reads
    // it as 32.
    const std::pair<QString, QString> cases[] = {
        {"5", "32"}, {"-9", "32"}, {"", ""}, {"-", "-"}, {"40", "40"},
    };
    for (const auto& [typed, after] : cases) {
        spin->setFocus();
        Retype(typed);
        other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(spin->text(), after) << typed.toStdString();
    }
    // A switch to another window is no move of the focus within the window.
    spin->setFocus();
    Retype("5");
    // Sent by hand, so the reason in the event is all that tells this from the moves above.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(spin, &out);
    EXPECT_EQ(spin->text(), "5");
}

TEST_F(SpinEditTest, ArrowsAndButtonsStepWithinTheRange)
{
    // The step starts from Value and is then clamped: an empty text counts as 32 and goes to 33,
    // while 5 goes to 6 and is raised to 32.
    const struct {
        QString start;
        Qt::Key key;
        QString after;
    } cases[] = {
        {"40", Qt::Key_Up, "41"},   {"40", Qt::Key_Down, "39"}, {"99", Qt::Key_Up, "99"},
        {"32", Qt::Key_Down, "32"}, {"5", Qt::Key_Up, "32"},    {"", Qt::Key_Up, "33"},
    };
    for (const auto& c : cases) {
        spin->setText(c.start);
        QTest::keyClick(spin, c.key);
        EXPECT_EQ(spin->text(), c.after) << c.start.toStdString();
    }
    spin->setText("98");
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin->text(), "99");
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin->text(), "99");
    spin->setText("33");
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(spin->DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin->text(), "32");
}

TEST_F(SpinEditTest, HeldButtonRepeatsAfterADelay)
{
    // The focus starts elsewhere, so that the press has to bring it back.
    other->setFocus();
    spin->setText("40");
    QElapsedTimer clock;
    clock.start();
    QTest::mousePress(spin->UpButton(), Qt::LeftButton);
    // One step at once, and the spinner takes the focus.
    EXPECT_EQ(spin->text(), "41");
    EXPECT_TRUE(spin->hasFocus());
    // Then the first repeat after the delay, the next ones at the interval
    // (a busy machine may only make them later; Qt's coarse timers may
    // fire up to 5 % early).
    ASSERT_TRUE(QTest::qWaitFor([&] { return spin->Value() == 42; }, window_test::WaitMs));
    EXPECT_GE(clock.elapsed(), TSpinEdit::RepeatDelayMs * 95 / 100 - 1);
    clock.restart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return spin->Value() == 43; }, window_test::WaitMs));
    EXPECT_GE(clock.elapsed(), TSpinEdit::RepeatIntervalMs * 95 / 100 - 1);
    QTest::mouseRelease(spin->UpButton(), Qt::LeftButton);
    // Read after the release, not assumed to be 43, since a slow run may have fitted in another
    // repeat.
    const int32_t released = spin->Value();
    QTest::qWait(3 * TSpinEdit::RepeatIntervalMs);
    EXPECT_EQ(spin->Value(), released);
}

}  // namespace
