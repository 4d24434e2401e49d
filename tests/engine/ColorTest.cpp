/*
 * Checks colour values, checked 32-bit arithmetic and the application object's text helpers
 * against fixed expected results. Colours are integers of the form 0x00BBGGRR, so red sits in the
 * lowest byte; with the top bit set, the low byte is instead an index into the system colours. The
 * tests stand alone, but the last one swaps a handler on the shared Application() object and has
 * to put it back.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "platform/Application.h"
#include "engine/Checked.h"
#include "engine/Color.h"
#include "platform/QtColor.h"

TEST(Color, ResolveKeepsPlainColoursAndLooksUpSystemOnes)
{
    struct Case {
        uint32_t in;
        uint32_t out;
    } cases[] = {
        {0x00000000u, 0x00000000u}, {0x00FFFFFFu, 0x00FFFFFFu},
        {0x000C0B0Au, 0x000C0B0Au}, {0x80000005u, 0x00FFFFFFu},  // window: white
        {0x80000008u, 0x00000000u},                              // window text: black
        {0x8000000Fu, 0x00C8D0D4u},                              // button face
        {0x80000019u, 0x00000000u},                              // index 25 has no colour
        {0x8000001Fu, 0x00000000u},                              // past the table
        {0xFFFFFFFFu, 0x00000000u},                              // the invalid colour: index 255
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveColor(TColor(c.in)).Value(), c.out) << std::hex << c.in;
}

TEST(Color, ChannelsAndQtConversionsKeepRgbOrder)
{
    const TColor c = TColor::FromRgb(10, 11, 12);
    // Red 10 is 0x0A in the lowest byte, green 11 is 0x0B, blue 12 is 0x0C.
    EXPECT_EQ(c.Value(), 0x000C0B0Au);
    EXPECT_EQ(ToQColor(c), QColor(10, 11, 12));
    EXPECT_EQ(FromQColor(QColor(255, 0, 0)), clRed);
    EXPECT_TRUE(TColor::Invalid().IsInvalid());
    EXPECT_TRUE(clWindowText.IsSystem());
}

TEST(Checked, AddAndSubtractRaiseInsteadOfWrapping)
{
    EXPECT_EQ(CheckedAdd(-48, 48), 0);
    // Lands exactly on the lowest value, which is still a result and must not raise.
    EXPECT_EQ(CheckedSub(INT32_MIN + 1, 1), INT32_MIN);
    EXPECT_THROW(CheckedAdd(INT32_MAX, 1), EIntOverflow);
    EXPECT_THROW(CheckedSub(INT32_MIN, 1), EIntOverflow);
    try {
        CheckedAdd(INT32_MAX, INT32_MAX);
        // Without this, a call that returned normally would skip the catch block and the test
        // would pass.
        ADD_FAILURE() << "INT32_MAX + INT32_MAX did not raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "整数ｵｰﾊﾞｰﾌﾛｰ");
    }
}

TEST(ApplicationTitle, ExecutableNameWithoutFolderAndExtensionLowerCasedAfterTheFirst)
{
    // The last path and title are split into two literals because the C after \x89 would be read
    // as a further hex digit.
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/korina", "korina"},  // the first character is left as it is
        {"C:/x/KORINA.EXE", "Korina"},
        {"/opt/KoRiNa", "Korina"},
        {"my.tool.bin", "my.tool"},
        {"/usr/bin/\xC3\x89"
         "COLE",
         "\xC3\x89"
         "cole"},  // "ÉCOLE" -> "École"
    };
    for (const auto& c : cases)
        EXPECT_EQ(TApplication::TitleFromExecutable(c.path), c.title) << c.path;
}

TEST(ApplicationReport, MessageGetsOneClosingDot)
{
    EXPECT_EQ(TApplication::ReportText("ﾌｧｲﾙ a は開けません"), "ﾌｧｲﾙ a は開けません.");
    EXPECT_EQ(TApplication::ReportText("done."), "done.");
    std::string shown;
    // The replacement captures the local `shown` by reference, so it must not stay installed after
    // this test returns.
    const auto previous = Application().OnShowException;
    Application().OnShowException = [&](const std::string& t) { shown = t; };
    try {
        throw EIntOverflow();
    } catch (...) {
        // Takes no argument, so it has to run inside the catch block, while the exception is still
        // the current one.
        Application().HandleException();
    }
    Application().OnShowException = previous;
    EXPECT_EQ(shown, "整数ｵｰﾊﾞｰﾌﾛｰ.");
}
