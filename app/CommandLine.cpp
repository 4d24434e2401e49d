/*
 * Turns the program's arguments into export settings or a text to print, and acts on the outcome.
 * IsCommandLineRun looks at the raw arguments alone and tells a command-line run from one that
 * opens the window. ParseCommandLine prints nothing: it returns a TCommandLine whose action says
 * whether its text or its settings count, and the first mistake found ends the parse.
 * RunCommandLine parses, settles the pixel limit before any picture is read, then prints the text
 * or hands the settings to RunExportBatch. CommandLineNeedsOutlines repeats the same parse to
 * answer one question about those settings, so a rule changed in the parser holds for both.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "app/ExportBatch.h"
#include "export/Phrase.h"
#include "engine/AnimatedPicture.h"
#include "engine/GlyphCoverage.h"
#include "platform/Cp932.h"
#include "engine/PixelLimit.h"

// The second line of an export usage error; a mistake made without `export` gets its own one-line
// hint in RunCommandLine.
const char* const UsageHint = "Try 'korina export --help' for more information.";

namespace {

// The two literals are joined at compile time, so KORINA_VERSION must be defined as a quoted
// string.
const char* const Version = "korina " KORINA_VERSION;

// The limits of the window's controls: the spinners, the glyph box.
constexpr int32_t MinCells = PageLimits::MinCells;
constexpr int32_t MaxCells = PageLimits::MaxCells;
constexpr int32_t MinPerCell = PageLimits::MinPixelsPerCell;
constexpr int32_t MaxPerCell = PageLimits::MaxPixelsPerCell;
constexpr int GlyphBytesAtMost = 2;
// Widened before the multiplication, so the product is formed in 64 bits.
constexpr int64_t MaxBytes = int64_t(PageLimits::MaxLimitKB) * PageLimits::BytesPerKB;
// More jobs than this only add threads that wait for the two or few cores.
constexpr int32_t MaxJobs = 256;

// Compares whole arguments only: "--help" matches, while "--helpme" does not and is left to the
// scan in IsCommandLineRun.
bool IsOption(const char* argument, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (std::strcmp(argument, name) == 0)
            return true;
    return false;
}

// A whole decimal number within [min, max]: an optional sign and digits,
// nothing around them.
std::optional<int32_t> WholeNumber(const QString& text, int32_t min, int32_t max)
{
    // At most ten digits, so the value always fits the 64-bit conversion and the range test sees
    // the true number. "4294967297" is compared as such and refused, not cut to 32 bits and taken
    // as 1. Leading zeros count as digits: "007" gives 7, but eleven digits are refused whatever
    // their value.
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    // The cast loses nothing: min and max are 32-bit values and the number lies between them.
    return int32_t(value);
}

// A colour is "#" and six hex digits in either case; short forms such as "#FFF" and colour names
// give nullopt, which the caller reports.
std::optional<TColor> ColourValue(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const uint32_t rgb = text.mid(1).toUInt(nullptr, 16);
    // Each cast keeps the low eight bits of the shifted value. "#FF8000" reads as 0xFF8000:
    // shifted by 16 it gives FF for red, shifted by 8 it gives FF80, cut to 80 for green, and
    // unshifted it is cut to 00 for blue.
    return TColor::FromRgb(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

std::string Quoted(const QString& text)
{
    return "'" + text.toStdString() + "'";
}

// Only builds the result; RunCommandLine prints it. The message therefore carries no program name
// and no line end, which are added there.
TCommandLine UsageError(const std::string& message)
{
    TCommandLine result;
    result.action = TCommandLine::TAction::UsageError;
    result.text = message;
    return result;
}

// The options with their help texts. One with a value name (PATH, N) takes a value, one without is
// a plain switch. The defaults named here are only words: when an option is absent,
// ParseCommandLine mostly leaves the field as TExportSettings starts it, so a changed default must
// be changed in both places.
struct TOptions {
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("The page for one picture, or the folder for the pages of several "
                       "(each named after its picture, .html). Default: beside each picture, "
                       "photo.jpg -> photo.html."),
        QStringLiteral("PATH")};
    // The first arg() fills both places marked %1, so the default shown is the lower limit itself.
    QCommandLineOption cells{
        {QStringLiteral("n"), QStringLiteral("cells")},
        QStringLiteral("Cells per side, %1 to %2. Default: %1.").arg(MinCells).arg(MaxCells),
        QStringLiteral("N")};
    QCommandLineOption at{QStringLiteral("at"),
                          QStringLiteral("The frame's top-left corner in picture pixels; negative values are "
                                         "allowed. Default: %1,%2.")
                              .arg(PageLimits::StartX0)
                              .arg(PageLimits::StartY0),
                          QStringLiteral("X,Y")};
    QCommandLineOption perCell{
        {QStringLiteral("k"), QStringLiteral("per-cell")},
        QStringLiteral("Picture pixels per cell side, %1 to %2 as in the window: each cell is the average of "
                       "its K x K block, in linear light. Default: %1.")
            .arg(MinPerCell)
            .arg(MaxPerCell),
        QStringLiteral("K")};
    QCommandLineOption whole{QStringLiteral("whole"),
                             QStringLiteral("The frame covers the largest centred square of each picture "
                                            "(overrides --at and --per-cell).")};
    QCommandLineOption glyph{
        QStringLiteral("glyph"),
        QStringLiteral("The glyph of every cell, one full-width character. Default: \u25CF."),
        QStringLiteral("G")};
    QCommandLineOption phrase{
        QStringLiteral("phrase"),
        QStringLiteral("Text whose characters take the glyph's place, one per cell, row by row, repeated "
                       "to the last cell. Half-width characters become full-width; line breaks and control "
                       "characters are dropped. At most %1 characters as typed, the dropped ones not "
                       "counted. Default: none (the glyph).")
            .arg(PageLimits::MaxPhraseCharacters),
        QStringLiteral("TEXT")};
    QCommandLineOption title{QStringLiteral("title"), QStringLiteral("The page title. Default: none."),
                             QStringLiteral("T")};
    QCommandLineOption background{QStringLiteral("background"),
                                  QStringLiteral("The page's background colour. Default: #FFFFFF."),
                                  QStringLiteral("#RRGGBB")};
    QCommandLineOption square{QStringLiteral("square"),
                              QStringLiteral("A style in the page that makes its cells square in browsers.")};
    QCommandLineOption lookAlike{
        QStringLiteral("look-alike"),
        QStringLiteral("Cell colours chosen so that each glyph, mixed with the background around it, looks "
                       "like the picture (the window's 見た目の色).")};
    QCommandLineOption animate{
        QStringLiteral("animate"),
        QStringLiteral("An animated GIF or WebP gives one page that plays its frames, each for its own "
                       "delay, looping as the file says (the window's アニメーション); a still picture's "
                       "page is as without it.")};
    QCommandLineOption frame{QStringLiteral("frame"),
                             QStringLiteral("The page of frame N of an animated picture, 1 (the first, as "
                                            "without it) to its frame count. Default: 1."),
                             QStringLiteral("N")};
    QCommandLineOption jobs{
        {QStringLiteral("j"), QStringLiteral("jobs")},
        QStringLiteral("Pictures converted at once, 1 to %1. Default: the number of cores.").arg(MaxJobs),
        QStringLiteral("N")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("No progress display.")};
    QCommandLineOption strict{QStringLiteral("strict"),
                              QStringLiteral("A frame that lies wholly outside a picture fails that picture "
                                             "(no page) instead of a warning beside an all-black page.")};
    QCommandLineOption verbose{
        QStringLiteral("verbose"),
        QStringLiteral("Also what the picture libraries said (Qt's image readers, libpng, "
                       "libtiff), after the line of the picture they said it for; and with --max-bytes "
                       "each page's size and its colours' CIEDE2000 difference from the picture, mean and "
                       "largest.")};
    QCommandLineOption maxPixels{
        QStringLiteral("max-pixels"),
        QStringLiteral("The largest picture taken, in pixels; 0 for no limit but the memory. Default: "
                       "KORINA_MAX_PIXELS, else %1.")
            .arg(QString::fromStdString(PixelLimit::Grouped(PixelLimit::kDefault))),
        QStringLiteral("N")};
    QCommandLineOption maxBytes{
        QStringLiteral("max-bytes"),
        QStringLiteral("The page file's size limit in bytes, 0 to %1 (the window's %2 KB); 0 for no limit. "
                       "Neighbouring cells of close colours then share a colour run, as few as the limit "
                       "needs; a picture whose page cannot fit fails. Default: 0.")
            .arg(MaxBytes)
            .arg(PageLimits::MaxLimitKB),
        QStringLiteral("N")};
};

// Shared by --max-pixels and the environment variable; `what` names the one that held the bad
// text.
std::string NotAPixelCount(const std::string& what, const std::string& text)
{
    return what + ": not a whole number of pixels (0 for no limit): '" + text + "'";
}

std::string HelpText(QCommandLineParser& parser)
{
    // Qt's usage line names the executable by its path; ours names the
    // command as it is typed.
    QString text = parser.helpText();
    // Drops the first line, Qt's usage line. Without any line end indexOf gives -1, the cut starts
    // at 0 and the text stays whole.
    text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    // Qt's parser takes "--" but does not list it: after the last option.
    const QString lastOption = QStringLiteral("Displays version information.\n");
    // The place is found by the wording of the version option, which ParseCommandLine registers
    // last. If that wording is not in the text, the help is printed without the "--" entry.
    const qsizetype end = text.indexOf(lastOption);
    if (end >= 0)
        text.insert(
            end + lastOption.size(),
            QStringLiteral("  --                      Ends the options: every argument after it is a\n"
                           "                          picture, also one whose name begins with \"-\".\n"));
    return "Usage: korina export [options] PICTURE...\n"
           "       korina [PICTURE]   (opens the window)\n" +
           text.toStdString();
}

}  // namespace

// True when the arguments belong to the command line. `export`, help and version count only as the
// first argument, so "korina photo.jpg export" opens the window, while an option after a picture,
// as in "korina photo.jpg -x", still makes this a command-line run that ends in a usage error.
bool IsCommandLineRun(int argc, const char* const* argv)
{
    if (argc >= 2 && IsOption(argv[1], {"export", "-h", "--help", "-v", "--version"}))
        return true;
    // Any other option is refused here, before a window opens: the window
    // takes none. A picture whose name begins with "-" follows "--".
    for (int i = 1; i < argc; ++i) {
        // Tested before the next condition, which "--" would meet as well. Everything behind it is
        // a picture name, so the scan ends here.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        // A single "-" is not taken for an option. The second character is read only once the
        // first is known to be "-", so an empty argument is not read past its end.
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return true;
    }
    return false;
}

// Checks run in a fixed order and the first failure is returned, so a line with several mistakes
// reports one. `cores` is only the default for --jobs. The first element of `arguments` is the
// program's name.
TCommandLine ParseCommandLine(const QStringList& arguments, int cores)
{
    // `korina --help` and `korina --version` answer as the export command
    // does; its options follow `export`.
    QStringList list = arguments;
    // Removed from the copy so that the parser does not take the word for a picture; `arguments`
    // keeps it for the test further down. Only this one goes: "korina export export" converts a
    // picture named "export".
    if (list.size() >= 2 && list[1] == QStringLiteral("export"))
        list.removeAt(1);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes an HTML page of coloured characters for each picture (JPEG, PNG, GIF, WebP, TIFF or "
        "BMP), as the window's save button does, without opening the window."));
    const TOptions o;
    // The parser knows only what is listed here: a new member of TOptions needs an entry in this
    // list as well as the code below that reads it.
    parser.addOptions({o.output, o.cells, o.at, o.perCell, o.whole, o.glyph, o.phrase, o.title, o.background,
                       o.square, o.lookAlike, o.animate, o.frame, o.jobs, o.quiet, o.strict, o.verbose,
                       o.maxPixels, o.maxBytes});
    // Qt's own help option would add --help-all, for options the export
    // does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("The pictures to convert."),
                                 QStringLiteral("PICTURE..."));

    // parse() reports a failure and leaves the ending to the caller, so errors take the same way
    // out as every other result. It comes before the help test: an unknown option beside --help is
    // a usage error.
    if (!parser.parse(list))
        return UsageError(parser.errorText().toStdString());

    TCommandLine result;
    // Asked before the tests for `export` and for pictures, so that help and version need neither.
    // With both given, help wins.
    if (parser.isSet(help)) {
        result.action = TCommandLine::TAction::Help;
        result.text = HelpText(parser);
        return result;
    }
    if (parser.isSet(version)) {
        result.action = TCommandLine::TAction::Version;
        result.text = Version;
        return result;
    }
    // Reached when the options are known ones but `export` is missing, as in "korina --square
    // photo.jpg".
    if (arguments.size() < 2 || arguments[1] != QStringLiteral("export"))
        return UsageError("The window takes no options; the export's follow 'export'.");

    TExportSettings& s = result.settings;
    // A core count of zero or less becomes one job; --jobs replaces this value below.
    s.jobs = cores > 0 ? cores : 1;
    s.pictures = parser.positionalArguments();
    if (s.pictures.isEmpty())
        return UsageError("No picture given.");
    // Names are only checked for being empty here; whether the files exist is not looked at.
    for (const QString& picture : s.pictures)
        if (picture.isEmpty())
            return UsageError("An empty picture name.");

    if (parser.isSet(o.output)) {
        s.output = parser.value(o.output);
        if (s.output.isEmpty())
            return UsageError("--output: an empty path.");
    }
    if (parser.isSet(o.cells)) {
        const auto n = WholeNumber(parser.value(o.cells), MinCells, MaxCells);
        if (!n)
            return UsageError("--cells: not a whole number from " + std::to_string(MinCells) + " to " +
                              std::to_string(MaxCells) + ": " + Quoted(parser.value(o.cells)));
        s.n = *n;
    }
    if (parser.isSet(o.at)) {
        const QString text = parser.value(o.at);
        const QStringList parts = text.split(QLatin1Char(','));
        const int32_t min = std::numeric_limits<int32_t>::min();
        const int32_t max = std::numeric_limits<int32_t>::max();
        // Both numbers need exactly two parts: "10" and "1,2,3" give nullopt for each, and "10,"
        // fails on its empty second part. A sign is allowed, a space is not: "-5,+7" passes and
        // "1, 2" is refused.
        const auto x = parts.size() == 2 ? WholeNumber(parts[0], min, max) : std::nullopt;
        const auto y = parts.size() == 2 ? WholeNumber(parts[1], min, max) : std::nullopt;
        if (!x || !y)
            return UsageError("--at: not two whole numbers X,Y: " + Quoted(text));
        s.x0 = *x;
        s.y0 = *y;
    }
    if (parser.isSet(o.perCell)) {
        const auto k = WholeNumber(parser.value(o.perCell), MinPerCell, MaxPerCell);
        if (!k)
            return UsageError("--per-cell: not a whole number from " + std::to_string(MinPerCell) + " to " +
                              std::to_string(MaxPerCell) + ": " + Quoted(parser.value(o.perCell)));
        s.perCell = *k;
    }
    // Set after --at and --per-cell were checked, so a malformed value of theirs is still refused
    // although --whole overrides them.
    s.whole = parser.isSet(o.whole);
    if (parser.isSet(o.glyph)) {
        // The window's glyph box takes at most two bytes of code page 932.
        const QString glyph = parser.value(o.glyph);
        if (Cp932Length(glyph) > GlyphBytesAtMost)
            return UsageError("--glyph: more than one full-width character (two bytes in code page 932): " +
                              Quoted(glyph));
        // The length was tested on the text as typed, because the stored form can be longer: a
        // character that code page 932 lacks is held as its reference, "&#8364;" for instance.
        s.glyph = ToCp932(glyph);
    }
    if (parser.isSet(o.phrase)) {
        // As the window's field holds it; the page counts its characters.
        const QString phrase = parser.value(o.phrase);
        const int length = PhraseLength(phrase);
        if (length > PageLimits::MaxPhraseCharacters)
            return UsageError("--phrase: more than " + std::to_string(PageLimits::MaxPhraseCharacters) +
                              " characters (" + std::to_string(length) + ")");
        // Kept as UTF-8, unlike the glyph and the title, which are kept in code page 932.
        // CommandLineNeedsOutlines converts each back accordingly.
        s.phrase = phrase.toStdString();
    }
    if (parser.isSet(o.title))
        s.title = ToCp932(parser.value(o.title));
    if (parser.isSet(o.background)) {
        const auto colour = ColourValue(parser.value(o.background));
        if (!colour)
            return UsageError("--background: not a colour #RRGGBB: " + Quoted(parser.value(o.background)));
        s.background = *colour;
    }
    s.square = parser.isSet(o.square);
    s.lookAlike = parser.isSet(o.lookAlike);
    s.animate = parser.isSet(o.animate);
    if (parser.isSet(o.frame)) {
        // The picture is not open yet, so the number is checked against the program's own limit,
        // not against the file's frame count.
        const auto frame = WholeNumber(parser.value(o.frame), 1, AnimationLimits::MaxFrames);
        if (!frame)
            return UsageError("--frame: not a whole number from 1 to " +
                              std::to_string(AnimationLimits::MaxFrames) + ": " +
                              Quoted(parser.value(o.frame)));
        // Relies on s.animate having been set above. The two options exclude each other even for
        // frame 1.
        if (s.animate)
            return UsageError("--frame: one frame's page, but --animate asks for all of them");
        s.frame = *frame;
    }
    if (parser.isSet(o.jobs)) {
        const auto jobs = WholeNumber(parser.value(o.jobs), 1, MaxJobs);
        if (!jobs)
            return UsageError("--jobs: not a whole number from 1 to 256: " + Quoted(parser.value(o.jobs)));
        s.jobs = *jobs;
    }
    s.quiet = parser.isSet(o.quiet);
    s.strict = parser.isSet(o.strict);
    s.verbose = parser.isSet(o.verbose);
    // Without the option the field stays empty, which RunCommandLine reads as "ask the environment
    // variable"; a given 0 is a value and keeps the variable out.
    if (parser.isSet(o.maxPixels)) {
        s.maxPixels = PixelLimit::Parse(parser.value(o.maxPixels).toStdString());
        if (!s.maxPixels)
            return UsageError(NotAPixelCount("--max-pixels", parser.value(o.maxPixels).toStdString()));
    }

    if (parser.isSet(o.maxBytes)) {
        // Digits only: a limit has no sign.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
        const QString text = parser.value(o.maxBytes);
        // Text of any other form becomes -1, so one range test refuses both bad text and too large
        // a number. Twelve digits always fit 64 bits.
        const qlonglong bytes = digits.match(text).hasMatch() ? text.toLongLong() : -1;
        if (bytes < 0 || bytes > MaxBytes)
            return UsageError("--max-bytes: not a whole number of bytes from 0 (no limit) to " +
                              std::to_string(MaxBytes) + ": " + Quoted(text));
        s.maxBytes = bytes;
    }

    // The frame's far edges are picture coordinates too: a frame that would
    // reach past them fails every picture, so it is refused here. --whole
    // places the frame itself.
    if (!s.whole) {
        // Done last, because it needs the final corner, cell count and pixels per cell, defaults
        // included. The sum is formed in 64 bits, since in 32 bits the very case looked for would
        // overflow.
        const int64_t side = int64_t(s.n) * s.perCell;
        // The frame is square, so the larger coordinate decides. With X 2147483000, Y 0 and a side
        // of 800 the far edge is 2147483800, past 2147483647, and the line is refused; an edge
        // exactly at that number is allowed.
        const int64_t far = std::max(int64_t(s.x0), int64_t(s.y0)) + side;
        if (far > std::numeric_limits<int32_t>::max())
            return UsageError("--at: the frame's far edge " + std::to_string(far) +
                              " (X or Y + cells × pixels per cell) is past the largest coordinate " +
                              std::to_string(std::numeric_limits<int32_t>::max()) + ": '" +
                              std::to_string(s.x0) + "," + std::to_string(s.y0) + "'");
    }

    // Set only here, so an Export action means that every check above has passed.
    result.action = TCommandLine::TAction::Export;
    return result;
}

// Tells whether a look-alike export uses characters that were not measured and so need a glyph
// outline, which app/GlyphInk can draw only with a QGuiApplication. Help, version and faulty lines
// answer false.
bool CommandLineNeedsOutlines(const QStringList& arguments)
{
    // The core count affects only the number of jobs, which plays no part in the answer, so any
    // value would do.
    const TCommandLine command = ParseCommandLine(arguments, 1);
    if (command.action != TCommandLine::TAction::Export || !command.settings.lookAlike)
        return false;
    // The characters the cells hold: the phrase's, else the glyph.
    const QStringList phrase = PhraseCharacters(QString::fromStdString(command.settings.phrase));
    // One unmeasured character is enough, so the whole phrase is asked about at once. A phrase
    // that yields no characters falls through to the glyph.
    if (!phrase.isEmpty())
        return !IsMeasured(phrase.join(QString()).toStdString());
    // A glyph code page 932 lacks is held as its character reference
    // ("&#8364;"), which the glyph box's two bytes hold no other way: its
    // run is refused without an outline.
    const std::string& glyph = command.settings.glyph;
    // More than three bytes means that something stands between "&#" and ";".
    if (glyph.size() > 3 && glyph.starts_with("&#") && glyph.ends_with(';'))
        return false;
    return !IsMeasured(FromCp932(glyph).toStdString());
}

// Gives the exit status: 0 for help and version, 2 for a mistake in the arguments or the variable,
// otherwise what the batch returns. Requested texts go to stdout and errors to stderr, so
// redirected output holds no error lines.
int RunCommandLine(const QStringList& arguments)
{
    TCommandLine command = ParseCommandLine(arguments, QThread::idealThreadCount());
    if (command.action == TCommandLine::TAction::Export) {
        // The limit for every picture of the run, the window library's
        // included: the option, else the variable, whose bad value is a
        // mistake in how the command was started.
        std::optional<uint64_t>& limit = command.settings.maxPixels;
        // `limit` refers to the field in the settings, so the value found here also reaches
        // RunExportBatch.
        if (!limit) {
            const char* const variable = std::getenv(PixelLimit::kVariable);
            // A variable that is set but empty counts as not set and gives the default.
            if (variable && *variable)
                limit = PixelLimit::Parse(variable);
            else
                limit = PixelLimit::kDefault;
            // Only a variable that failed to parse leads here, so `variable` is not null when the
            // message is built.
            if (!limit) {
                command.action = TCommandLine::TAction::UsageError;
                command.text = NotAPixelCount(PixelLimit::kVariable, variable);
            }
        }
        // Skipped when the variable was bad; the run then ends in the switch without a picture
        // being opened. A limit of 0 is a value too and is passed on.
        if (limit)
            PixelLimit::Set(*limit);
    }
    // Comes after the limit is settled, because a bad variable turns an Export into a UsageError
    // above.
    switch (command.action) {
        case TCommandLine::TAction::Help:
            std::fputs(command.text.c_str(), stdout);
            return 0;
        case TCommandLine::TAction::Version:
            std::printf("%s\n", command.text.c_str());
            return 0;
        case TCommandLine::TAction::UsageError:
            // A mistake in the window's command line: one line, nothing opened.
            if (arguments.size() < 2 || arguments[1] != QStringLiteral("export")) {
                std::fprintf(stderr, "korina: %s Try 'korina --help' for more information.\n",
                             command.text.c_str());
                return 2;
            }
            std::fprintf(stderr, "korina export: %s\n%s\n", command.text.c_str(), UsageHint);
            return 2;
        case TCommandLine::TAction::Export:
            break;
    }
    // Only Export breaks out of the switch; the other actions have returned.
    return RunExportBatch(command.settings);
}
