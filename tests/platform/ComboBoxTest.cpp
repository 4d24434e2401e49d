#include <gtest/gtest.h>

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

    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("★"), QStringLiteral("★")},    // one full-width character
        {QStringLiteral("ab"), QStringLiteral("ab")},  // two half-width ones
        {QStringLiteral("abc"), QStringLiteral("ab")}, {QStringLiteral("a★"), QStringLiteral("a")},
        {QStringLiteral("ｱｲ"), QStringLiteral("ｱｲ")},  // half-width kana: one byte each
        {QStringLiteral("€"), QStringLiteral("€")},    // not in the code page: counts as two
        {QStringLiteral("€a"), QStringLiteral("€")},
    };
    for (const auto& [typed, kept] : cases) {
        box.lineEdit()->clear();
        window_test::Type(box.lineEdit(), typed);
        EXPECT_EQ(box.Text(), kept) << typed.toStdString();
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
