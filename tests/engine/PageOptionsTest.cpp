// The one description of a page's settings and its readers: every row is
// whole, the web page's settings text reads each setting and refuses what
// is not one, and the table reaches the page's controls as JSON.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/Exceptions.h"
#include "engine/PageOptions.h"

namespace {

// What a parse gave, or the message it raised.
std::string ParsedOrMessage(const std::string& text, TPageSettings* settings = nullptr)
{
    try {
        const TPageSettings parsed = ParsePageSettingsText(text);
        if (settings)
            *settings = parsed;
        return "";
    } catch (const Exception& e) {
        return e.Message();
    }
}

// A row that a new setting gets wrong shows here, before any front end
// reads it: its names unique, a value name but for a flag, its member, a
// range that holds its start value, and texts whose fields all expand.
TEST(PageOptionsTest, EveryRowIsWholeAndItsStartValueReadsBack)
{
    std::set<std::string> keys, longNames, shortNames, controls;
    for (const TPageOption& option : PageOptions()) {
        const std::string what = option.key;
        EXPECT_TRUE(keys.insert(option.key).second) << what;
        EXPECT_TRUE(longNames.insert(option.longName).second) << what;
        if (option.shortName)
            EXPECT_TRUE(shortNames.insert(std::string(1, option.shortName)).second) << what;
        if (*option.control)
            EXPECT_TRUE(controls.insert(option.control).second) << what;
        EXPECT_EQ(*option.valueName == '\0', option.form == TOptionForm::Flag) << what;
        EXPECT_GT(option.unit, 0) << what;
        const bool member = option.form == TOptionForm::Whole    ? option.whole != nullptr
                            : option.form == TOptionForm::Point  ? option.whole && option.second
                            : option.form == TOptionForm::Bytes  ? option.bytes != nullptr
                            : option.form == TOptionForm::Colour ? option.colour != nullptr
                            : option.form == TOptionForm::Flag   ? option.flag != nullptr
                                                                 : option.text != nullptr;
        EXPECT_TRUE(member) << what << ": no member of its form";
        const std::string help = PageOptionHelp(option);
        EXPECT_FALSE(help.empty()) << what;
        EXPECT_EQ(help.find('{'), std::string::npos) << what << ": " << help;

        // The start value, typed, reads back as itself.
        const TPageSettings start;
        const std::string typed = PageOptionValue(option, start);
        TPageSettings read;
        read.n = 77;  // not the start value: the read must set what it reads
        EXPECT_EQ(ReadPageOption(option, typed, read), std::nullopt) << what << ": '" << typed << "'";
        EXPECT_EQ(PageOptionValue(option, read), typed) << what;
        if (option.form == TOptionForm::Whole || option.form == TOptionForm::Bytes) {
            EXPECT_LE(option.least, PageOptionNumber(option, start)) << what;
            EXPECT_GE(option.most, PageOptionNumber(option, start)) << what;
            EXPECT_EQ(option.least % option.unit, 0) << what;
            EXPECT_EQ(option.most % option.unit, 0) << what;
        }
    }
    EXPECT_EQ(keys.size(), std::size(PageOptionTable));
}

TEST(PageOptionsTest, TheWebSettingsTextSetsEachSetting)
{
    TPageSettings s;
    ASSERT_EQ(ParsedOrMessage("", &s), "");
    EXPECT_EQ(s.n, 32);
    EXPECT_EQ(s.k, 1);
    EXPECT_EQ(s.x0, 48);
    EXPECT_EQ(s.y0, 24);

    const std::string text =
        "at=-10%2C7\nn=99\nk=2046\nglyph=%E2%98%85\ntitle=%E5%86%99%E7%9C%9F%201\nbackground=%231a2B3c\n"
        "square=1\nphrase=%EF%BD%B6%EF%BE%9E%20%E9%9B%A8%0A\nlookAlike=1\nmaxBytes=40960\n\n";
    ASSERT_EQ(ParsedOrMessage(text, &s), "");
    EXPECT_EQ(s.x0, -10);
    EXPECT_EQ(s.y0, 7);
    EXPECT_EQ(s.n, 99);
    EXPECT_EQ(s.k, 2046);
    EXPECT_EQ(s.glyph, "\x81\x9A");
    EXPECT_EQ(s.title, "\x8E\xCA\x90\x5E\x20\x31");
    EXPECT_EQ(s.background, TColor::FromRgb(0x1A, 0x2B, 0x3C));
    EXPECT_TRUE(s.square);
    EXPECT_EQ(s.phrase, "ｶﾞ 雨\n");
    EXPECT_TRUE(s.lookAlike);
    EXPECT_EQ(s.maxBytes, 40960);
    // The last of a repeated setting; a phrase past its limit is the page
    // builder's to refuse, in the window's words.
    ASSERT_EQ(ParsedOrMessage("n=40\nn=50\nphrase=" + std::string(300, 'a'), &s), "");
    EXPECT_EQ(s.n, 50);
    EXPECT_EQ(s.phrase.size(), 300u);
}

TEST(PageOptionsTest, TheWebSettingsTextRefusesWhatIsNotASetting)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"bogus=1", "設定 bogus はありません"},
        {"n", "設定 n はありません"},
        {"x0=10", "設定 x0 はありません"},
        {"n=31", "設定「マスの数」の値「31」は正しくありません"},
        {"n=100", "「100」"},
        {"n= 40", "「 40」"},
        {"n=", "「」"},
        {"n=4x", "「4x」"},
        {"k=0", "設定「ピクセル/マス」の値「0」"},
        {"k=2047", "「2047」"},
        {"at=1", "設定「at」の値「1」"},
        {"at=1,2,3", "「1,2,3」"},
        {"at=2147483648,0", "「2147483648,0」"},
        // A frame whose far edge is past the largest coordinate.
        {"at=2147483616,0", "設定「at」の値「2147483616,0」"},
        {"k=2046\nn=99\nat=0,2147281094", "「0,2147281094」"},
        {"background=%23FFF", "設定「バックカラー」の値「#FFF」"},
        {"background=FFFFFF", "「FFFFFF」"},
        {"background=%23-12345", "「#-12345」"},
        {"square=2", "設定「正方形のマス」の値「2」"},
        {"lookAlike=yes", "「yes」"},
        {"glyph=%E2%97%8FA", "設定「文字(全角1文字)」の値「●A」"},
        {"maxBytes=-1", "設定「上限 KB」の値「-1」"},
        {"maxBytes=10238977", "「10238977」"},
        {"maxBytes=%2B5", "「+5」"},
    };
    for (const auto& c : cases) {
        const std::string message = ParsedOrMessage(c.text);
        EXPECT_NE(message, "") << c.text;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.text << " gave: " << message;
    }
}

TEST(PageOptionsTest, TheTableReachesThePageAsJson)
{
    const std::string json = PageOptionsJson();
    ASSERT_EQ(json.front(), '[');
    ASSERT_EQ(json.back(), ']');
    for (
        const char* row : {
            R"({"key":"n","control":"SpinEdit1","caption":"マスの数","form":"whole","least":32,"most":99,)"
            R"("unit":1,"start":"32"})",
            R"({"key":"at","control":"","caption":"","form":"point",)",
            R"("key":"k","control":"PixelsPerCellEdit","caption":"ピクセル/マス","form":"whole","least":1,)"
            R"("most":2046,"unit":1,"start":"1"})",
            R"x("key":"glyph","control":"edit1","caption":"文字(全角1文字)","form":"text","least":0,"most":2,)x"
            R"("unit":1,"start":"●"})",
            R"("key":"background","control":"Shape2","caption":"バックカラー","form":"colour",)",
            R"("start":"#FFFFFF"})",
            R"("key":"maxBytes","control":"MaxBytesEdit","caption":"上限 KB","form":"bytes","least":0,)"
            R"("most":10238976,"unit":1024,"start":"0"})",
        })
        EXPECT_NE(json.find(row), std::string::npos) << row << "\nnot in " << json;
    for (const TPageOption& option : PageOptions())
        EXPECT_NE(json.find(std::string("\"key\":\"") + option.key + "\""), std::string::npos) << option.key;
}

}  // namespace
