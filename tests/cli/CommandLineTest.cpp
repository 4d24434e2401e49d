// The command line's parsing and checking, and where each page goes: pure
// functions, tested as tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <limits>
#include <map>
#include <variant>

#include "cli/CommandLine.h"
#include "cli/ExportBatch.h"
#include "cli/PictureKind.h"
#include "engine/PageOptions.h"

namespace {

using TAction = TCommandLine::TAction;

// The tables list only what a user types after the program's name; this adds the rest. Both
// helpers' inputs are fixed, so the results don't depend on the machine that runs the tests.
TCommandLine Parse(QStringList arguments)
{
    // ParseCommandLine expects the program's path in first place, as in argv. Without it "export"
    // would stand where the path belongs and would not be seen as the command.
    arguments.prepend(QStringLiteral("/usr/bin/korina"));
    // The 6 is the number of cores handed in by the caller. It comes back as the default of
    // settings.jobs, which the defaults test checks, so changing it here means changing it there.
    return ParseCommandLine(arguments, 6);
}

TEST(CommandLineTest, DefaultsAreTheWindowsStartValues)
{
    const TCommandLine c = Parse({"export", "photo.jpg"});
    // Stops here when the line was refused, printing the parser's message, because the settings
    // are only worth reading after an accepted line.
    ASSERT_EQ(c.action, TAction::Export) << c.text;
    const TExportSettings& s = c.settings;
    EXPECT_EQ(s.pictures, QStringList{"photo.jpg"});
    EXPECT_TRUE(s.output.isEmpty());
    EXPECT_EQ(s.n, 32);
    EXPECT_EQ(s.x0, 48);
    EXPECT_EQ(s.y0, 24);
    EXPECT_EQ(s.k, 1);
    EXPECT_FALSE(s.whole);
    EXPECT_FALSE(s.square);
    EXPECT_FALSE(s.lookAlike);
    // The glyph is held as code page 932 bytes, not as UTF-8, so the full-width default takes two
    // bytes. The title is converted in the same way, while the phrase and the glyph set stay as
    // UTF-8.
    EXPECT_EQ(s.glyph, "\x81\x9C");
    EXPECT_EQ(s.phrase, "");
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.background, clWhite);
    EXPECT_EQ(s.jobs, 6);  // the number of cores
    EXPECT_FALSE(s.quiet);
    EXPECT_FALSE(s.verbose);
}

// Each row is an accepted line. The limits of --at follow from the frame's far edge, X or Y +
// cells × pixels per cell, which may be at most 2147483647: with the default 32 cells of 1 pixel
// the largest X is 2147483647 - 32 = 2147483615, and with 99 cells of 2046 pixels it is 2147483647
// - 202554 = 2147281093. With --whole the typed place is not held to this limit.
TEST(CommandLineTest, EveryOptionTakesItsValue)
{
    const struct {
        // Only the options under test. The loop puts "export" before them and the picture after
        // them, so a row must not name a picture itself.
        QStringList arguments;
        // A predicate instead of an expected value, since the rows look at fields of different
        // types. The lambdas take auto&, and std::function gives them one common type. Sizes in
        // them count bytes: the phrase of 256 characters at three UTF-8 bytes each, plus CR and
        // LF, is 770 bytes, and the line break does not count towards the 256 characters.
        std::function<bool(const TExportSettings&)> holds;
        // Printed when the row fails, as a lambda can't show what it compared.
        const char* what;
    } cases[] = {
        {{"-o", "out.html"}, [](auto& s) { return s.output == "out.html"; }, "-o"},
        {{"--output=pages/"}, [](auto& s) { return s.output == "pages/"; }, "--output="},
        {{"-n", "99"}, [](auto& s) { return s.n == 99; }, "-n 99"},
        {{"--cells", "32"}, [](auto& s) { return s.n == 32; }, "--cells 32"},
        {{"-n40"}, [](auto& s) { return s.n == 40; }, "-n40"},
        {{"--at", "-10,7"}, [](auto& s) { return s.x0 == -10 && s.y0 == 7; }, "--at negative"},
        {{"--at=2147483615,-2147483648"},
         [](auto& s) { return s.x0 == INT32_MAX - 32 && s.y0 == INT32_MIN; },
         "--at limits: the far edge of 32 cells is the largest coordinate"},
        {{"--at=-2147483648,2147281093", "-n", "99", "-k", "2046"},
         [](auto& s) { return s.x0 == INT32_MIN && s.y0 == INT32_MAX - 99 * 2046; },
         "--at limits of the largest frame"},
        {{"--at=2147483647,2147483647", "--whole"},
         [](auto& s) { return s.whole && s.x0 == INT32_MAX; },
         "--at past the limits with --whole, which places the frame"},
        {{"-k", "64"}, [](auto& s) { return s.k == 64; }, "-k 64"},
        {{"-k", "2046"}, [](auto& s) { return s.k == 2046; }, "-k the window's largest"},
        {{"--per-cell", "1"}, [](auto& s) { return s.k == 1; }, "--per-cell 1"},
        {{"--whole"}, [](auto& s) { return s.whole; }, "--whole"},
        {{"--glyph", "★"}, [](auto& s) { return s.glyph == "\x81\x9A"; }, "--glyph full-width"},
        {{"--glyph", "A"}, [](auto& s) { return s.glyph == "A"; }, "--glyph one byte, as the window takes"},
        {{"--glyph", ""}, [](auto& s) { return s.glyph.empty(); }, "--glyph empty, as the window takes"},
        {{"--phrase", "ｶﾞ 雨\n"}, [](auto& s) { return s.phrase == "ｶﾞ 雨\n"; }, "--phrase as typed"},
        {{"--phrase", QString(256, QChar(u'あ')) + "\r\n"},
         [](auto& s) { return s.phrase.size() == 256 * 3 + 2; },
         "--phrase of 256 characters and a line break"},
        {{"--phrase", ""}, [](auto& s) { return s.phrase.empty(); }, "--phrase empty: the glyph"},
        {{"--title", "写真 1"}, [](auto& s) { return s.title == "\x8E\xCA\x90\x5E\x20\x31"; }, "--title"},
        {{"--background", "#1a2B3c"},
         [](auto& s) { return s.background == TColor::FromRgb(0x1A, 0x2B, 0x3C); },
         "--background"},
        {{"--square"}, [](auto& s) { return s.square; }, "--square"},
        {{"--look-alike"}, [](auto& s) { return s.lookAlike && !s.square; }, "--look-alike"},
        {{"--glyphs", "罫線"}, [](auto& s) { return s.glyphSet == "罫線"; }, "--glyphs a preset"},
        {{"--glyphs", "●○ｱ"}, [](auto& s) { return s.glyphSet == "●○ｱ"; }, "--glyphs as typed"},
        {{"--cell-background"},
         [](auto& s) { return s.cellBackground && s.glyphSet.empty(); },
         "--cell-background"},
        {{"-j", "1"}, [](auto& s) { return s.jobs == 1; }, "-j 1"},
        {{"--jobs", "3"}, [](auto& s) { return s.jobs == 3; }, "--jobs 3"},
        {{"-q"}, [](auto& s) { return s.quiet; }, "-q"},
        {{"--quiet"}, [](auto& s) { return s.quiet; }, "--quiet"},
        {{"--strict"}, [](auto& s) { return s.strict; }, "--strict"},
        {{"--verbose"}, [](auto& s) { return s.verbose && !s.quiet; }, "--verbose"},
        {{"--max-bytes", "40000"}, [](auto& s) { return s.maxBytes == 40000; }, "--max-bytes"},
        {{"--max-bytes=0"}, [](auto& s) { return s.maxBytes == 0; }, "--max-bytes 0, no limit"},
        {{"--max-bytes", "10238976"}, [](auto& s) { return s.maxBytes == 10238976; }, "--max-bytes 9999 KB"},
        {{"-n", "50", "-n", "60"}, [](auto& s) { return s.n == 60; }, "the last of a repeated option"},
        // The page as a picture: by the output's name or by --format, which wins.
        {{}, [](auto& s) { return s.format == TOutputFormat::Html && s.scale == 1; }, "html by default"},
        {{"-o", "page.png"}, [](auto& s) { return s.format == TOutputFormat::Png; }, "-o *.png"},
        {{"-o", "Page.PNG"}, [](auto& s) { return s.format == TOutputFormat::Png; }, "-o *.PNG"},
        {{"-o", "pages/"}, [](auto& s) { return s.format == TOutputFormat::Html; }, "-o a folder"},
        {{"--format", "png", "-o", "pages/"},
         [](auto& s) { return s.format == TOutputFormat::Png; },
         "--format png into a folder"},
        {{"--format", "html", "-o", "page.png"},
         [](auto& s) { return s.format == TOutputFormat::Html; },
         "--format html wins over the name"},
        {{"--scale", "8", "-o", "a.png"}, [](auto& s) { return s.scale == 8; }, "--scale 8"},
        {{"--format=png", "--scale=1"}, [](auto& s) { return s.scale == 1; }, "--scale 1"},
    };
    for (const auto& c : cases) {
        const TCommandLine parsed = Parse(QStringList{"export"} + c.arguments + QStringList{"a.jpg"});
        // A refused line ends the whole test at this row, so later rows are not tried until it is
        // mended.
        ASSERT_EQ(parsed.action, TAction::Export) << c.what << ": " << parsed.text;
        EXPECT_TRUE(c.holds(parsed.settings)) << c.what;
        // Shows that an option took exactly its own value. Had "--cells 32" left the 32 behind,
        // the pictures would be "32" and "a.jpg"; had a flag such as --whole taken the next word,
        // there would be no picture.
        EXPECT_EQ(parsed.settings.pictures, QStringList{"a.jpg"}) << c.what;
    }
}

// The command line and the web page's settings read a page setting through
// one description: the same typed value gives the same settings, for every
// setting of the table.
TEST(CommandLineTest, EveryPageSettingReadsAsTheWebPageReadsIt)
{
    // Percent-encodes every byte, plain letters too, so that no typed character can act as a
    // separator or be changed on the way: "+99" becomes "%2B%39%39", and a line break in the
    // phrase arrives as "%0A".
    const auto encoded = [](const std::string& text) {
        std::string out;
        // The bytes must be unsigned. As a signed char the first byte of "★", 0xE2, would be
        // passed on as a negative int, print as FFFFFFE2 and be cut to "%FF" by the small buffer.
        for (const unsigned char c : text) {
            // Room for the percent sign, two hex digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
        return out;
    };
    // Values by the option's key, each chosen to be accepted by the command line. They include
    // cases where two readers could easily differ: a plus sign, negative numbers, an empty text,
    // and characters that code page 932 lacks.
    const std::map<std::string, std::vector<std::string>> typed = {
        {"n", {"40", "+99"}},
        {"at", {"-10,7", "2147483615,-2147483648"}},
        {"k", {"3", "2046"}},
        {"glyph", {"★", "A", "", "€"}},
        {"phrase", {"ｶﾞ 雨\n", ""}},
        {"title", {"写真 <1>", "😀"}},
        {"background", {"#1a2B3c"}},
        {"square", {"1"}},
        {"lookAlike", {"1"}},
        {"maxBytes", {"40960", "0"}},
        {"glyphSet", {"罫線", "●○ｱ"}},
        {"cellBackground", {"1"}},
        {"animate", {"1"}},
        {"frame", {"7", "1000"}},
    };
    // Walks the table of options and not the map above, so a setting added to the table fails here
    // until it is given values.
    for (const TPageOption& option : PageOptions()) {
        const auto values = typed.find(option.key);
        // Must come before the loop below, which reads through the iterator.
        ASSERT_NE(values, typed.end()) << option.key << ": a new setting wants its values here";
        for (const std::string& value : values->second) {
            QStringList arguments{"export", QStringLiteral("--") + option.longName};
            // A flag takes no value on the command line, where "--square=1" is a usage error, but
            // the web text still carries it as "square=1". So the value is left out on one side
            // only.
            if (option.form != TOptionForm::Flag)
                arguments << QString::fromStdString(value);
            const TCommandLine parsed = Parse(arguments + QStringList{"a.jpg"});
            ASSERT_EQ(parsed.action, TAction::Export) << option.key << " " << value << ": " << parsed.text;
            const TPageSettings web = ParsePageSettingsText(std::string(option.key) + "=" + encoded(value));
            // Compares all settings and not just the one typed. This also catches defaults that
            // differ between the two readers, and a setting that changes another one in only one
            // of them.
            for (const TPageOption& each : PageOptions())
                EXPECT_EQ(PageOptionValue(each, parsed.settings), PageOptionValue(each, web))
                    << option.key << " " << value << ": " << each.key;
        }
    }
}

// Options may stand between pictures without breaking the order. After "--" a name may begin with
// a dash; before it, "-n.jpg" would be read as -n with the value ".jpg", in the way "-n40" is read
// as 40.
TEST(CommandLineTest, PicturesKeepTheirOrderAlsoAfterDoubleDash)
{
    const TCommandLine c = Parse({"export", "b.bmp", "-q", "a.jpg", "--", "-n.jpg"});
    ASSERT_EQ(c.action, TAction::Export) << c.text;
    // The extra parentheses keep the commas of the braced list from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(c.settings.pictures, (QStringList{"b.bmp", "a.jpg", "-n.jpg"}));
}

// A bad value is reported under the option's long name even when the short one was typed: "-n 31"
// gives "--cells: ...". A missing value quotes the option as typed instead. The checks of one
// option against another, such as the far edge or --phrase with --glyphs, must give the same
// answer in either order of the options.
TEST(CommandLineTest, BadValuesAreUsageErrorsNamingWhatIsWrong)
{
    // 300 different characters, so the count in the message is 300 whether or not repeats are
    // counted. Many of this run are not in code page 932, so the expected message also shows that
    // the length is judged before the single characters.
    QString kanji300;
    for (char16_t c = u'一'; c < u'一' + 300; ++c)
        kanji300 += QChar(c);
    // Far edges worked out: 2147483617 + 32 = 2147483649, 2147483600 + 48 = 2147483648 and
    // 2147281094 + 99 × 2046 = 2147483648, each just past the largest coordinate. The phrase of
    // 200 letters and 60 half-width marks counts as 260, as each mark is a character of its own.
    const struct {
        // These rows name their own picture, unlike those of the accepted options: a missing value
        // can only be shown with the option in last place, and some rows are about having no
        // picture at all.
        QStringList arguments;
        const char* message;  // a part of the message
    } cases[] = {
        {{"-n", "31", "a.jpg"}, "--cells: not a whole number from 32 to 99: '31'"},
        {{"-n", "100", "a.jpg"}, "'100'"},
        {{"-n", "4x", "a.jpg"}, "'4x'"},
        {{"-n", " 40", "a.jpg"}, "' 40'"},
        {{"-n", "", "a.jpg"}, "--cells"},
        {{"-n", "99999999999", "a.jpg"}, "--cells"},
        {{"-n"}, "Missing value after '-n'"},
        {{"--at", "10", "a.jpg"}, "--at: not two whole numbers X,Y: '10'"},
        {{"--at", "a,b", "a.jpg"}, "'a,b'"},
        {{"--at", "1,2,3", "a.jpg"}, "'1,2,3'"},
        {{"--at", "1,", "a.jpg"}, "'1,'"},
        {{"--at", "1.5,2", "a.jpg"}, "'1.5,2'"},
        {{"--at", "2147483648,0", "a.jpg"}, "'2147483648,0'"},
        {{"--at", "1;2", "a.jpg"}, "'1;2'"},
        {{"--at", "junk", "a.jpg"}, "'junk'"},
        // The frame's far edge must be a coordinate too, whatever the order
        // of the options.
        {{"--at", "2147483617,0", "a.jpg"},
         "--at: the frame's far edge 2147483649 (X or Y + cells × pixels per cell) is past the largest "
         "coordinate 2147483647: '2147483617,0'"},
        {{"--at", "2147483616,0", "a.jpg"}, "far edge 2147483648"},
        {{"--at", "0,2147483600", "-n", "48", "a.jpg"}, "far edge 2147483648"},
        {{"--at", "2147281094,0", "-n", "99", "-k", "2046", "a.jpg"}, "far edge 2147483648"},
        {{"-k", "2046", "--at", "-2147483648,2147481602", "a.jpg"}, "'-2147483648,2147481602'"},
        {{"-k", "0", "a.jpg"}, "--per-cell: not a whole number from 1 to 2046: '0'"},
        {{"-k", "2047", "a.jpg"}, "'2047'"},
        {{"--whole=yes", "a.jpg"}, "Unexpected value after '--whole'"},
        {{"--square=1", "a.jpg"}, "Unexpected value after '--square'"},
        {{"--look-alike=yes", "a.jpg"}, "Unexpected value after '--look-alike'"},
        {{"--strict=yes", "a.jpg"}, "Unexpected value after '--strict'"},
        {{"--verbose=2", "a.jpg"}, "Unexpected value after '--verbose'"},
        {{"--glyph", "●●", "a.jpg"}, "--glyph: more than one full-width character"},
        {{"--glyph", "●A", "a.jpg"},  // three bytes in code page 932
         "--glyph: more than one full-width character (two bytes in code page 932): '●A'"},
        {{"--glyph", "ABC", "a.jpg"}, "--glyph"},
        {{"--phrase", QString(257, QChar(u'あ')), "a.jpg"}, "--phrase: more than 256 characters (257)"},
        {{"--phrase", QString(200, QLatin1Char('a')) + QString(60, QChar(u'ﾟ')), "a.jpg"}, "(260)"},
        {{"--phrase"}, "Missing value after '--phrase'"},
        {{"--glyphs", "", "a.jpg"}, "--glyphs: an empty set."},
        {{"--glyphs", "​", "a.jpg"}, "--glyphs: an empty set."},  // nothing visible is left
        {{"--glyphs", "■▀", "a.jpg"}, "--glyphs: not a character of code page 932: '▀'"},
        {{"--glyphs", "👍🏽", "a.jpg"}, "は一つの字形ではありません"},
        {{"--glyphs", kanji300, "a.jpg"}, "--glyphs: more than 256 characters (300)"},
        {{"--phrase", "雨", "--glyphs", "図形", "a.jpg"},
         "--glyphs: 字形を選ぶ: 文字列があるときは使えません"},
        {{"--glyphs", "図形", "--phrase", "雨", "a.jpg"}, "文字列があるときは使えません"},
        {{"--cell-background=1", "a.jpg"}, "Unexpected value after '--cell-background'"},
        {{"--background", "FFFFFF", "a.jpg"}, "--background: not a colour #RRGGBB: 'FFFFFF'"},
        {{"--background", "#FFF", "a.jpg"}, "'#FFF'"},
        {{"--background", "#GGGGGG", "a.jpg"}, "'#GGGGGG'"},
        {{"--background", "red", "a.jpg"}, "'red'"},
        {{"-j", "0", "a.jpg"}, "--jobs: not a whole number from 1 to 256: '0'"},
        {{"-j", "-2", "a.jpg"}, "'-2'"},
        {{"--max-bytes", "-1", "a.jpg"},
         "--max-bytes: not a whole number of bytes from 0 (no limit) to 10238976: '-1'"},
        {{"--max-bytes", "10238977", "a.jpg"}, "'10238977'"},
        {{"--max-bytes", "40KB", "a.jpg"}, "'40KB'"},
        {{"--max-bytes", "+5", "a.jpg"}, "'+5'"},
        {{"--max-bytes", "", "a.jpg"}, "--max-bytes"},
        {{"--max-bytes", "99999999999999999999", "a.jpg"}, "--max-bytes"},
        {{"--max-bytes"}, "Missing value after '--max-bytes'"},
        {{"--bogus", "a.jpg"}, "Unknown option 'bogus'."},
        {{"-x", "a.jpg"}, "Unknown option 'x'"},
        {{"--help-all"}, "Unknown option 'help-all'"},
        {{}, "No picture given."},
        {{"-q"}, "No picture given"},
        {{"-o", "", "a.jpg"}, "--output: an empty path"},
        {{""}, "An empty picture name"},
        {{"--scale", "0", "-o", "a.png", "a.jpg"}, "--scale: not a whole number from 1 to 8: '0'"},
        {{"--scale", "9", "-o", "a.png", "a.jpg"}, "--scale: not a whole number from 1 to 8: '9'"},
        {{"--scale", "2x", "--format", "png", "a.jpg"}, "'2x'"},
        {{"--scale", "2", "a.jpg"}, "--scale: only for pictures (--format png, or an output named *.png)"},
        {{"--scale", "2", "-o", "a.html", "a.jpg"}, "--scale: only for pictures"},
        {{"--format", "gif", "a.jpg"}, "--format: not html or png: 'gif'"},
        {{"--format", "PNG", "a.jpg"}, "'PNG'"},
    };
    for (const auto& c : cases) {
        const TCommandLine parsed = Parse(QStringList{"export"} + c.arguments);
        // The check does not stop the test, so one run shows every row that fails. The text can be
        // searched whatever the action is.
        EXPECT_EQ(parsed.action, TAction::UsageError) << c.arguments.join(' ').toStdString();
        EXPECT_NE(parsed.text.find(c.message), std::string::npos)
            << c.arguments.join(' ').toStdString() << " gave: " << parsed.text;
    }
    // The window's command line takes no option but help and version.
    const struct {
        // Passed on without "export" in front, which is what makes it the window's line.
        QStringList arguments;
        const char* message;  // the whole message
    } window[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"photo.jpg", "-x"}, "Unknown option 'x'."},
        {{"-n", "40", "photo.jpg"}, "The window takes no options; the export's follow 'export'."},
    };
    for (const auto& c : window) {
        const TCommandLine parsed = Parse(c.arguments);
        EXPECT_EQ(parsed.action, TAction::UsageError) << c.arguments.join(' ').toStdString();
        // Compared whole, so nothing may be added to these messages. An option known to the
        // export, such as -n, is answered with a pointer to 'export', while a name known to
        // neither is called unknown.
        EXPECT_EQ(parsed.text, c.message) << c.arguments.join(' ').toStdString();
    }
}

// Help and version are answered before any complaint about pictures: the lines with no picture
// succeed here, although "export" alone is a usage error.
TEST(CommandLineTest, HelpAndVersionWithOrWithoutExport)
{
    for (const QStringList& arguments : {QStringList{"export", "--help"}, QStringList{"--help"},
                                         QStringList{"-h"}, QStringList{"export", "-h", "x"}}) {
        const TCommandLine c = Parse(arguments);
        ASSERT_EQ(c.action, TAction::Help) << arguments.join(' ').toStdString();
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the text begins with the usage line and does not search the rest of it.
        EXPECT_EQ(c.text.rfind("Usage: korina export [options] PICTURE...\n", 0), 0u) << c.text;
        for (const char* option : {"--output", "--cells", "--at", "--per-cell", "--whole", "--glyph",
                                   "--phrase", "--title", "--background", "--square", "--look-alike",
                                   "--jobs", "--quiet", "--verbose", "--max-bytes", "--help", "--version"})
            EXPECT_NE(c.text.find(option), std::string::npos) << option;
        // The end of the options, and the range of --jobs as of --cells.
        EXPECT_NE(c.text.find("\n  --      "), std::string::npos) << c.text;
        EXPECT_NE(c.text.find("at once, 1 to 256."), std::string::npos) << c.text;
    }
    for (const QStringList& arguments : {QStringList{"export", "--version"}, QStringList{"--version"}}) {
        const TCommandLine c = Parse(arguments);
        ASSERT_EQ(c.action, TAction::Version);
        // Only the name in front is fixed, so a new version number needs no change here.
        EXPECT_EQ(c.text.rfind("korina ", 0), 0u) << c.text;
    }
}

// The choice depends on the first argument being exactly "export", in lower case, or on an option
// anywhere before "--". So "photo.jpg export" is two files for the window, and a name after "--"
// may look like an option without being one.
TEST(CommandLineTest, OnlyExportHelpAndVersionLeaveTheWindow)
{
    const struct {
        // The arguments as main gets them, the program's name included. The vector has no null
        // pointer at its end, so the function must go by the count and not look for an end mark.
        std::vector<const char*> argv;
        bool commandLine;
    } cases[] = {
        {{"korina"}, false},
        {{"korina", "photo.jpg"}, false},
        {{"korina", "export"}, true},
        {{"korina", "export", "a.jpg"}, true},
        {{"korina", "--help"}, true},
        {{"korina", "-h"}, true},
        {{"korina", "--version"}, true},
        {{"korina", "-v"}, true},
        {{"korina", "Export"}, false},
        {{"korina", "photo.jpg", "export"}, false},
        // Any other option is the command line's to refuse, before a window.
        {{"korina", "--bogus"}, true},
        {{"korina", "-x"}, true},
        {{"korina", "photo.jpg", "--bogus"}, true},
        {{"korina", "--", "-pic.jpg"}, false},
        {{"korina", "--", "--bogus"}, false},
        {{"korina", "-"}, false},  // a file named "-"
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCommandLineRun(int(c.argv.size()), c.argv.data()), c.commandLine) << c.argv.back();
}

// Only 見た目の色 with a glyph outside the browsers' table needs the
// glyph's outline, and with it the window library.
TEST(CommandLineTest, OnlyUnmeasuredLookAlikeGlyphsNeedOutlines)
{
    // The answer is false whenever no page will be drawn: for help, for a usage error such as
    // --cells 7, and for a glyph that is refused. It is also false for an empty glyph. --glyphs
    // and --cell-background ask for outlines even without --look-alike.
    const struct {
        QStringList arguments;
        bool outlines;
    } cases[] = {
        {{"export", "a.jpg"}, false},
        {{"export", "--glyph", "〒", "a.jpg"}, false},
        {{"export", "--look-alike", "a.jpg"}, false},
        {{"export", "--look-alike", "--glyph", "★", "--square", "a.jpg"}, false},
        {{"export", "--look-alike", "--glyph", "", "a.jpg"}, false},
        {{"export", "--look-alike", "--glyph", "〒", "a.jpg"}, true},
        {{"export", "--look-alike", "--glyph", "A", "a.jpg"}, true},
        // A glyph code page 932 lacks is refused without its outline; "&#"
        // typed is two characters of the code page.
        {{"export", "--look-alike", "--glyph", "€", "a.jpg"}, false},
        {{"export", "--look-alike", "--glyph", "&#", "a.jpg"}, true},
        {{"export", "--look-alike", "--cells", "7", "--glyph", "〒", "a.jpg"}, false},  // a usage error
        {{"export", "--look-alike", "--glyph", "〒", "--help"}, false},
        // Shapes are chosen by the glyphs' outlines, measured or not.
        {{"export", "--glyphs", "図形", "a.jpg"}, true},
        {{"export", "--cell-background", "a.jpg"}, true},
    };
    for (const auto& c : cases) {
        QStringList arguments = c.arguments;
        // Added by hand because this function takes the raw arguments and is not called through
        // Parse.
        arguments.prepend(QStringLiteral("/usr/bin/korina"));
        EXPECT_EQ(CommandLineNeedsOutlines(arguments), c.outlines) << c.arguments.join(' ').toStdString();
    }
}

// With no output a page lies beside its picture with the last extension replaced: "x.y.bmp" gives
// "x.y.html", and the dot that begins ".hidden" starts no extension. An output is a folder when it
// ends in a slash, exists as a folder, or must hold several pages, as "made" does; otherwise it is
// the page's own name.
TEST(PlanPagesTest, EachPageGoesWhereTheOutputSays)
{
    QTemporaryDir dir;
    // This folder has to exist, since its rows give its path without a closing slash, and a single
    // picture would otherwise be written to a page of that name. "new/" and "made" are not
    // created, to show that planning does not need them.
    ASSERT_TRUE(QDir(dir.path()).mkdir("pages"));
    const QString folder = dir.filePath("pages");
    const struct {
        QStringList pictures;
        QString output;
        QStringList pages;
        // The default lets the rows for HTML pages leave the format out.
        TOutputFormat format = TOutputFormat::Html;
    } cases[] = {
        {{"photo.jpg"}, "", {"photo.html"}},
        {{"a/b/photo.JPG"}, "", {"a/b/photo.html"}},
        {{"/p/x.y.bmp"}, "", {"/p/x.y.html"}},
        {{"/p/noext"}, "", {"/p/noext.html"}},
        {{"/p/.hidden"}, "", {"/p/.hidden.html"}},
        {{"/p/scans.jpg/page.bmp"}, "", {"/p/scans.jpg/page.html"}},
        {{"a.jpg", "b.bmp"}, "", {"a.html", "b.html"}},
        {{"a.jpg"}, "out.htm", {"out.htm"}},
        {{"a.jpg"}, "new/", {"new/a.html"}},
        {{"a.jpg"}, folder, {folder + "/a.html"}},
        {{"x/a.jpg", "b.bmp"}, folder, {folder + "/a.html", folder + "/b.html"}},
        {{"x/a.jpg", "b.bmp"}, "made", {"made/a.html", "made/b.html"}},
        // Pictures of the pages.
        {{"photo.jpg"}, "", {"photo.png"}, TOutputFormat::Png},
        {{"x/a.jpg", "b.bmp"}, folder, {folder + "/a.png", folder + "/b.png"}, TOutputFormat::Png},
        {{"a.jpg"}, "shot.png", {"shot.png"}, TOutputFormat::Png},
    };
    for (const auto& c : cases) {
        const auto plan = PlanPages(c.pictures, c.output, c.format);
        // The plan holds either the jobs or an error text. A null pointer here means the error,
        // which is read on the next line only when the check fails.
        const auto* jobs = std::get_if<std::vector<TPageJob>>(&plan);
        ASSERT_NE(jobs, nullptr) << c.pictures.join(' ').toStdString() << ": " << std::get<std::string>(plan);
        QStringList pages;
        for (size_t i = 0; i < jobs->size(); ++i) {
            // Jobs come in the order of the pictures. A missing job is not noticed here but by the
            // comparison of the whole list after the loop.
            EXPECT_EQ((*jobs)[i].picture, c.pictures[qsizetype(i)]);
            pages << (*jobs)[i].page;
        }
        EXPECT_EQ(pages, c.pages) << c.pictures.join(' ').toStdString();
    }
}

// Nothing may be planned that would write one page twice or write over a picture being read. Pages
// in a folder keep only the picture's base name, so "a/x.jpg" and "b/x.jpg" meet there as one
// page, though each beside its own picture would be fine.
TEST(PlanPagesTest, TwoPicturesForOnePageOrAFileForSeveralAreUsageErrors)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("page.html");
    // The file must really exist: a name that does not would be taken as a folder for the two
    // pictures, as "made" is in the test above. Opening it for writing creates it, and the
    // temporary object closes it at once.
    QFile(file).open(QIODevice::WriteOnly);
    const struct {
        QStringList pictures;
        QString output;
        const char* message;
        TOutputFormat format = TOutputFormat::Html;
    } cases[] = {
        {{"photo.jpg", "photo.bmp"}, "", "would both write 'photo.html'"},
        // A PNG's picture beside it would take its name.
        {{"logo.png"}, "", "replace its own picture: 'logo.png'", TOutputFormat::Png},
        {{"a.jpg", "a.bmp"}, "", "would both write 'a.png'", TOutputFormat::Png},
        {{"a/x.jpg", "b/x.jpg"}, dir.path(), "would both write"},
        {{"a.jpg", "a.jpg"}, "", "would both write"},
        {{"a.jpg", "./a.jpg"}, "", "would both write"},
        {{"a.jpg", "b.jpg"}, file, "not a folder"},
        {{"page.html"}, "", "replace its own picture"},
    };
    // Files compared as files: links and folders reached two ways.
    ASSERT_TRUE(QDir(dir.path()).mkdir("a"));
    // The picture has to be on disk, as the links below are to lead to it.
    QFile(dir.filePath("p.png")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("a/x.jpg")).open(QIODevice::WriteOnly);
    // A link to the folder it lies in, so "dl/p.png" and "p.png" are one file under two paths.
    ASSERT_TRUE(QFile::link(".", dir.filePath("dl")));
    // Writing the page to this name would go through the link and replace p.png, though the two
    // names have nothing in common.
    ASSERT_TRUE(QFile::link("p.png", dir.filePath("link.html")));
    ASSERT_TRUE(QFile::link("a", dir.filePath("to-a")));
    // Comparing the paths as text would let these rows pass. For example "a/x.jpg" and
    // "to-a/x.png" give the pages "a/x.html" and "to-a/x.html", which are the same file because
    // to-a leads to a. The pages themselves do not exist yet, so it is their folders that must be
    // resolved.
    const struct {
        QStringList pictures;
        QString output;
        const char* message;
    } linked[] = {
        {{dir.filePath("p.png")}, dir.filePath("dl/p.png"), "replace its own picture"},
        {{dir.filePath("p.png")}, dir.filePath("link.html"), "replace its own picture"},
        {{dir.filePath("dl/link.html")}, dir.filePath("p.png"), "replace its own picture"},
        {{dir.filePath("a/x.jpg"), dir.filePath("to-a/x.png")}, "", "would both write"},
        {{dir.filePath("a/x.jpg"), dir.filePath("to-a/x.png")}, dir.filePath("dl"), "would both write"},
        {{dir.filePath("x.jpg"), dir.filePath("x.png")}, dir.filePath("to-a/../a"), "would both write"},
    };
    for (const auto& c : linked) {
        const auto plan = PlanPages(c.pictures, c.output);
        // Null when the plan was accepted, which is the failure here. The check after it must end
        // the test, because the message is read through this pointer.
        const auto* error = std::get_if<std::string>(&plan);
        ASSERT_NE(error, nullptr) << c.pictures.join(' ').toStdString() << " -o " << c.output.toStdString();
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
    }
    for (const auto& c : cases) {
        const auto plan = PlanPages(c.pictures, c.output, c.format);
        const auto* error = std::get_if<std::string>(&plan);
        ASSERT_NE(error, nullptr) << c.pictures.join(' ').toStdString();
        EXPECT_NE(error->find(c.message), std::string::npos) << *error;
    }
}

// The bytes of a literal, zero bytes included.
template <size_t N>
std::string B(const char (&bytes)[N])
{
    // N counts the literal's closing zero, hence the minus one. Giving the length is what keeps
    // inner zeros: "II*\0\x08\0\0\0" yields 8 bytes, where a string made from the pointer alone
    // would end after "II*".
    return std::string(bytes, N - 1);
}

// A signature counts only when it is complete. A PNG needs all eight bytes, so seven give no kind,
// and RIFF alone is not enough: "WEBP" must follow the four size bytes, which takes 12 bytes, so
// the row ending in "WEB" has 11 and fails. An empty kind means that none was recognised.
TEST(PictureKindTest, TheFirstBytesNameTheKind)
{
    const struct {
        std::string bytes;
        const char* kind;
    } cases[] = {
        {B("\xFF\xD8\xFF\xE0\0\x10JFIF"), "jpg"},
        {B("\xFF\xD8\xFF"), "jpg"},
        {B("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"), "png"},
        {B("GIF87a"), "gif"},
        {B("GIF89a\x01\0"), "gif"},
        {B("RIFF\x24\0\0\0WEBPVP8L"), "webp"},
        {B("II*\0\x08\0\0\0"), "tiff"},
        {B("MM\0*\0\0\0\x08"), "tiff"},
        {B("II+\0\x08\0\0\0"), "tiff"},  // BigTIFF
        {B("BM\x36\0\0\0"), "bmp"},
        // Too few bytes, or almost a signature.
        {B(""), ""},
        {B("\xFF"), ""},
        {B("\xFF\xD8"), ""},
        {B("\x89PNG\r\n\x1A"), ""},
        {B("GIF8"), ""},
        {B("GIF88a"), ""},
        {B("RIFF\x24\0\0\0WEB"), ""},
        {B("RIFF\x24\0\0\0WAVE"), ""},
        {B("II*"), ""},
        {B("IM*\0"), ""},
        {B("B"), ""},
        {B("bm"), ""},
        {B("\0\0\x01\0"), ""},  // an icon
        {B("<html>"), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureKindOfBytes(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()),
                  c.kind)
            << c.bytes.size() << " bytes: " << c.bytes;
}

// The contents come first and the name is only the fallback: "photo.dat" with JPEG bytes is a jpg.
// Extensions are read without regard to case, and JPEG and jfif are both given as "jpg".
TEST(PictureKindTest, AFileWithoutASignatureIsTheKindOfItsExtension)
{
    QTemporaryDir dir;
    // A folder with a dot and a picture's extension in its name, to show that only the last part
    // of the path is searched for an extension.
    ASSERT_TRUE(QDir(dir.path()).mkpath("uploads.jpg.d"));
    // A folder that looks like a picture. It has no bytes to read, so the name must decide,
    // without an error.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.jpg"));
    // The file is closed, and so written out, when the lambda returns; the kinds are read only
    // after that. A failed ASSERT leaves just the lambda, so the test is marked as failed but goes
    // on.
    const auto put = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put("uploads.jpg.d/logo", "\x89PNG\r\n\x1A\n");
    put("photo.dat", "\xFF\xD8\xFF\xDB");
    put("empty.jpg", "");
    // One byte is the start of a JPEG signature but not the whole, so the kind has to come from
    // the extension.
    put("short.JPEG", "\xFF");
    put("notes.txt", "hi");
    put("uploads.jpg.d/notes.TXT", "hi");
    put("plain", "hi");
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"uploads.jpg.d/logo", "png"},
        {"photo.dat", "jpg"},
        {"empty.jpg", "jpg"},
        {"short.JPEG", "jpg"},
        {"notes.txt", "txt"},
        {"uploads.jpg.d/notes.TXT", "txt"},  // the folder's name counts for nothing
        {"plain", ""},
        {"missing.jfif", "jpg"},  // unreadable: the loader says so
        {"missing.png", "png"},
        {"folder.jpg", "jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureKindOfFile(dir.filePath(c.name).toStdString()), c.kind) << c.name;
}

// The frame covers pixels from X0 up to, but not including, X0 + cells × pixels per cell, and the
// same downwards. At -31 with 32 cells of 1 pixel the edge is 1, so pixel 0 is still touched; at
// -32 it is 0 and nothing is. With cells of 4 pixels the same step lies between -127 and -128. On
// the other side 9 touches a picture 10 wide and 10 does not.
TEST(FrameOutsideTest, AWarningOnlyWhenNoCellTouchesThePicture)
{
    const int32_t min = std::numeric_limits<int32_t>::min();
    // At this corner the far edge is 2147483647 + 99 × 2046 = 2147686201, which does not fit in 32
    // bits. The sum has to be made in a wider type, or it could wrap round and give a wrong
    // answer.
    const int32_t max = std::numeric_limits<int32_t>::max();
    const struct {
        // In the order X0, Y0, cells per side, pixels per cell.
        TCellFrame frame;
        int32_t width, height;
        // Either the whole text or a part of it. The wording differs with the size of a cell: "1
        // pixel" for one, "4 × 4 pixels" for more.
        const char* warning;  // empty: none
    } cases[] = {
        {{48, 24, 32, 1}, 120, 90, ""},
        {{48, 24, 32, 1},
         21,
         13,
         "the frame 48,24 of 32 × 32 cells of 1 pixel lies outside the 21 × 13 picture; "
         "every cell is black"},
        {{-31, -31, 32, 1}, 1, 1, ""},  // the last cell on the first pixel
        {{-32, 0, 32, 1}, 10, 10, "the frame -32,0 of 32 × 32 cells of 1 pixel lies outside"},
        {{0, -32, 32, 1}, 10, 10, "lies outside"},
        {{9, 9, 32, 1}, 10, 10, ""},
        {{10, 0, 32, 1}, 10, 10, "lies outside"},
        {{0, 10, 32, 1}, 10, 10, "lies outside"},
        {{-127, 0, 32, 4}, 10, 10, ""},
        {{-128, 0, 32, 4}, 10, 10, "the frame -128,0 of 32 × 32 cells of 4 × 4 pixels lies outside"},
        {{max, max, 99, 2046}, 65500, 65500, "the frame 2147483647,2147483647 of 99 × 99"},
        {{min, min, 99, 2046}, 65500, 65500, "lies outside"},
    };
    for (const auto& c : cases) {
        const auto warning = FrameOutsideWarning(c.frame, c.width, c.height);
        const std::string what = std::to_string(c.frame.X0) + "," + std::to_string(c.frame.Y0);
        if (*c.warning == '\0') {
            // The warning is read only if this check fails, and then there is one to read.
            EXPECT_FALSE(warning) << what << ": " << *warning;
        } else {
            // Has to end the test when there is no warning, since the next line reads it.
            ASSERT_TRUE(warning) << what;
            EXPECT_NE(warning->find(c.warning), std::string::npos) << *warning;
        }
    }
}

}  // namespace
