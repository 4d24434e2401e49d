// File names as bytes: every byte string comes back from its text, and
// valid UTF-8 reads as Qt reads it.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "platform/FileNames.h"

namespace {

template <size_t N>
std::string B(const char (&bytes)[N])
{
    return std::string(bytes, N - 1);
}

}  // namespace

TEST(FileNamesTest, EveryByteStringComesBackAndValidUtf8ReadsAsQtReadsIt)
{
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"photo.jpg", true},
        {"写真/夕焼け.png", true},
        {"\xF0\x9F\x8C\x85.png", true},  // four bytes: a surrogate pair in the text
        {"bad\xFF.png", false},
        {"out\xFE.html", false},
        {"\xC0\xAF", false},                 // an overlong "/"
        {"\xED\xB2\x80", false},             // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", false},         // past U+10FFFF
        {"\xE6\x97", false},                 // cut short
        {"\x80\xBF x \xE6\x97\xA5", false},  // lone continuation bytes, then a whole one
        {B("a\0b"), false},
    };
    for (const auto& c : cases) {
        const QString text = FileNameText(c.bytes);
        EXPECT_EQ(FileNameBytes(text), c.bytes) << c.bytes;
        if (c.valid)
            EXPECT_EQ(text, QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size()))) << c.bytes;
    }
    EXPECT_EQ(FileNameText("bad\xFF.png"), QString::fromUtf16(u"bad\xDCFF.png"));
    const char* argv[] = {"korina", "export", "bad\xFF.png"};
    EXPECT_EQ(ArgumentsText(3, argv),
              (QStringList{"korina", "export", QString::fromUtf16(u"bad\xDCFF.png")}));
}

TEST(FileNamesTest, FolderAndLastPartOfAPath)
{
    const struct {
        const char* path;
        const char* folder;
        const char* last;
    } cases[] = {
        {"page.html", ".", "page.html"}, {"a/page.html", "a", "page.html"}, {"/page.html", "/", "page.html"},
        {"a//b/page", "a//b", "page"},   {"a/b//page", "a/b", "page"},      {"dir/", "dir", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(LastPartOfPath(c.path), c.last) << c.path;
    }
}
