/*
 * Checks conversion between Qt strings and code page 932 bytes, including what happens to
 * characters the page lacks, and the byte length used for limits.
 */
#include <gtest/gtest.h>

#include "platform/Cp932.h"

TEST(Cp932, ConvertsToWindowsShiftJisBytes)
{
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"●", "\x81\x9C"},  {"■", "\x81\xA1"}, {"★", "\x81\x9A"},  {"▲", "\x81\xA3"},
        {"▼", "\x81\xA5"},  {"◆", "\x81\x9F"}, {"<a&\"", "<a&\""},  // copied unescaped
        {"～", "\x81\x60"},                                         // Windows mapping of the wave dash
        {"ｱ", "\xB1"},                                              // half-width katakana: one byte
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToCp932(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

TEST(Cp932, MissingCharactersBecomeDecimalReferences)
{
    // The number is the whole code point, 0x1F600, not its two UTF-16 halves.
    EXPECT_EQ(ToCp932(QString::fromUtf8("a😀b")), "a&#128512;b");
    EXPECT_EQ(ToCp932(QString::fromUtf8("€●")), "&#8364;\x81\x9C");
}

TEST(Cp932, RoundTripAndLength)
{
    EXPECT_EQ(FromCp932("\x81\x9C"), QString::fromUtf8("●"));
    EXPECT_EQ(Cp932Length(QString::fromUtf8("●")), 2);
    EXPECT_EQ(Cp932Length(QString::fromUtf8("ab")), 2);
    // A missing character counts as two bytes, not as the nine of its written reference.
    EXPECT_EQ(Cp932Length(QString::fromUtf8("😀")), 2);
    EXPECT_EQ(Cp932Length(QString::fromUtf8("●a")), 3);
}
