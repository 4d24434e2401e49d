#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>

#include "WindowTest.h"
#include "platform/ComboBox.h"

namespace {

TEST(ComboBoxTest, MaxLengthCountsCodePage932Bytes)
{
    QWidget window;
    TComboBox box(&window);
    box.addItems({QStringLiteral("●"), QStringLiteral("■")});
    box.SetText(QStringLiteral("●"));
    box.SetMaxLength(2);
    window_test::ShowActive(&window);
    box.setFocus();

    const struct {
        QString text;
        QString kept;
        bool pasted = false;  // pasted at once instead of typed
    } cases[] = {
        {QStringLiteral("★"), QStringLiteral("★")},    // one full-width character
        {QStringLiteral("ab"), QStringLiteral("ab")},  // two half-width ones
        {QStringLiteral("abc"), QStringLiteral("ab")},
        {QStringLiteral("a★"), QStringLiteral("a")},
        {QStringLiteral("ｱｲ"), QStringLiteral("ｱｲ")},  // half-width kana: one byte each
        {QStringLiteral("€"), QStringLiteral("€")},    // not in the code page: counts as two
        {QStringLiteral("€a"), QStringLiteral("€")},
        // A paste is cut to what fits, as typing it would leave it.
        {QStringLiteral("●■"), QStringLiteral("●"), true},
        {QStringLiteral("abc"), QStringLiteral("ab"), true},
        {QStringLiteral("a★"), QStringLiteral("a"), true},
        {QStringLiteral("😀x"), QStringLiteral("😀"), true},  // beyond the code page: two bytes
    };
    for (const auto& c : cases) {
        box.lineEdit()->clear();
        if (c.pasted) {
            // Over the old glyph, selected, as a user pastes over it.
            box.SetText(QStringLiteral("◆"));
            box.lineEdit()->selectAll();
            QApplication::clipboard()->setText(c.text);
            QTest::keyClick(box.lineEdit(), Qt::Key_V, Qt::ControlModifier);
        } else
            window_test::Type(box.lineEdit(), c.text);
        EXPECT_EQ(box.Text(), c.kept) << c.text.toStdString() << (c.pasted ? " pasted" : " typed");
    }
}

TEST(ComboBoxTest, TypedTextIsTheValueAndPickingAnItemReplacesIt)
{
    QWidget window;
    TComboBox box(&window);
    box.addItems({QStringLiteral("●"), QStringLiteral("ab")});
    box.SetMaxLength(2);
    window_test::ShowActive(&window);
    box.setFocus();
    box.lineEdit()->clear();
    // Nothing is completed from the items, and Enter adds no item.
    window_test::Type(box.lineEdit(), QStringLiteral("a"));
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box.Text(), QStringLiteral("a"));
    EXPECT_EQ(box.count(), 2);
    box.setCurrentIndex(0);
    EXPECT_EQ(box.Text(), QStringLiteral("●"));
}

}  // namespace
