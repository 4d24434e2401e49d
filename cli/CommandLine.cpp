/*
 * Turns the arguments of the export command into settings and runs them, or answers with help, the
 * version or a usage error. ParseCommandLine does the reading: it stops at the first mistake and
 * hands back one action with either text or settings, and prints nothing itself. RunCommandLine
 * parses, settles the pixel limit, then prints the text or passes the settings to the batch.
 * IsCommandLineRun looks at the raw arguments to tell such a run from one that opens the window.
 * The two CommandLineNeeds functions parse the same arguments on their own, to tell what the run
 * will need.
 */
#include "cli/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "cli/ExportBatch.h"
#include "export/PagePreview.h"
#include "export/Phrase.h"
#include "engine/Cp932Text.h"
#include "engine/Exceptions.h"
#include "engine/GlyphCoverage.h"
#include "engine/GlyphShapes.h"
#include "engine/PagePipeline.h"
#include "engine/PhraseText.h"
#include "platform/Cp932.h"
#include "engine/CountText.h"
#include "engine/PageOptions.h"
#include "engine/PixelLimit.h"

// Second line of the message for a mistake after "export"; a mistake without "export" gets a
// one-line message with its own hint instead.
const char* const UsageHint = "Try 'korina export --help' for more information.";

namespace {

// KORINA_VERSION has to be a string literal, since it is joined to the text before it at compile
// time.
const char* const Version = "korina " KORINA_VERSION;

// More jobs than this only add threads that wait for the two or few cores.
constexpr int32_t MaxJobs = 256;

// Matches the whole argument, case included: "--help" is found, "--help=x" and "--HELP" are not.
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
    // Ten digits hold every int32_t and cannot overflow the 64-bit value below. The length counts
    // leading zeros too, so 32 written with eleven zeros before it is refused.
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]{1,10}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Read wider than the result so that the range check sees the true number: "4294967297" is
    // compared with max as it stands, where 32 bits would have wrapped it to 1.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return int32_t(value);
}

std::string Quoted(const QString& text)
{
    return "'" + text.toStdString() + "'";
}

// The message goes in bare, without the program's name or a line end; RunCommandLine adds both
// when it prints.
TCommandLine UsageError(const std::string& message)
{
    TCommandLine result;
    result.action = TCommandLine::TAction::UsageError;
    result.text = message;
    return result;
}

// The run's own options; the page's come from its settings' description
// (PageOptionTable), between the output and these.
struct TOptions {
    // These objects are both registered with the parser and used afterwards to ask it for values,
    // so a name is written in one place only.
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("The page for one picture, or the folder for the pages of several "
                       "(each named after its picture, .html, or .png for pictures). A name ending in "
                       ".png writes the page as a picture. Default: beside each picture, "
                       "photo.jpg -> photo.html."),
        QStringLiteral("PATH")};
    // The one argument fills both places of "%1 x %1", as QString::arg replaces every occurrence
    // of the lowest marker. The help of --scale relies on the same: its first argument fills both
    // %1, its second %2.
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("What each picture gives: html, its page, or png, the page as browsers draw it "
                       "(each cell's glyph in its colour on the background, a square cell %1 x %1 "
                       "pixels, no title). Default: html, or png for an output named *.png.")
            .arg(kSquareCellPixels),
        QStringLiteral("FORMAT")};
    QCommandLineOption scale{QStringLiteral("scale"),
                             QStringLiteral("The picture's pixels for each of the page's pixels, %1 to %2; "
                                            "only with png. Default: %1.")
                                 .arg(kMinPictureScale)
                                 .arg(kMaxPictureScale),
                             QStringLiteral("S")};
    QCommandLineOption whole{QStringLiteral("whole"),
                             QStringLiteral("The frame covers the largest centred square of each picture "
                                            "(overrides --at and --per-cell).")};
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
            .arg(QString::fromStdString(GroupedDigits(PixelLimit::kDefault))),
        QStringLiteral("N")};
};

// The command line's option of a page setting, made from its description.
QCommandLineOption PageCommandLineOption(const TPageOption& option)
{
    // A setting without a short name has 0 there and gets its long name alone.
    QStringList names;
    if (option.shortName)
        names << QString(QLatin1Char(option.shortName));
    names << QString::fromUtf8(option.longName);
    // An empty value name makes an option that takes no value, which is what a flag needs; with a
    // name, Qt would take the next argument as its value.
    return QCommandLineOption(names, QString::fromStdString(PageOptionHelp(option)),
                              QString::fromUtf8(option.valueName));
}

std::string NotAPixelCount(const std::string& what, const std::string& text)
{
    return what + ": not a whole number of pixels (0 for no limit): '" + text + "'";
}

std::string HelpText(QCommandLineParser& parser)
{
    // Qt's usage line names the executable by its path; ours names the
    // command as it is typed.
    QString text = parser.helpText();
    // Drops everything up to the first line end. Without one, indexOf gives -1 and mid(0) keeps
    // the whole text.
    text = text.mid(text.indexOf(QLatin1Char('\n')) + 1);
    // Qt's parser takes "--" but does not list it: after the last option.
    const QString lastOption = QStringLiteral("Displays version information.\n");
    // The anchor is Qt's own English description of the version option, which ParseCommandLine
    // registers last. If the wording differs, nothing is found and the help just lacks the "--"
    // entry.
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

bool IsCommandLineRun(int argc, const char* const* argv)
{
    // "export" counts only as the first argument: "korina photo.jpg export" holds no option and
    // goes to the window.
    if (argc >= 2 && IsOption(argv[1], {"export", "-h", "--help", "-v", "--version"}))
        return true;
    // Any other option is refused here, before a window opens: the window
    // takes none. A picture whose name begins with "-" follows "--".
    for (int i = 1; i < argc; ++i) {
        // Ends the search, so "korina -- -x.jpg" opens the window while "korina -x.jpg" is
        // answered here.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        // A lone "-" is not taken for an option. Any other leading dash is, even after a picture,
        // as in "korina photo.jpg -x".
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return true;
    }
    return false;
}

TCommandLine ParseCommandLine(const QStringList& arguments, int cores)
{
    // `korina --help` and `korina --version` answer as the export command
    // does; its options follow `export`.
    QStringList list = arguments;
    // Only the copy loses "export"; the untouched arguments are asked below whether it was there.
    // The program's name stays first, where the parser expects and skips it.
    if (list.size() >= 2 && list[1] == QStringLiteral("export"))
        list.removeAt(1);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes an HTML page of coloured characters for each picture (JPEG, PNG, GIF, WebP, TIFF or "
        "BMP), as the window's save button does, without opening the window."));
    const TOptions o;
    // Kept parallel to PageOptions(): entry i here is the parser's option for description i. The
    // reading loop and the glyph set check both index by that, so nothing may be left out or
    // reordered.
    std::vector<QCommandLineOption> pageOptions;
    for (const TPageOption& option : PageOptions())
        pageOptions.push_back(PageCommandLineOption(option));
    // The order of registration is the order in the help.
    parser.addOption(o.output);
    parser.addOptions({o.format, o.scale});
    for (const QCommandLineOption& option : pageOptions)
        parser.addOption(option);
    parser.addOptions({o.whole, o.jobs, o.quiet, o.strict, o.verbose, o.maxPixels});
    // Qt's own help option would add --help-all, for options the export
    // does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("PICTURE"), QStringLiteral("The pictures to convert."),
                                 QStringLiteral("PICTURE..."));

    // parse() reports a failure where process() would print and end the program. It comes before
    // the help is looked at, so "--help" beside an unknown option is still a usage error.
    if (!parser.parse(list))
        return UsageError(parser.errorText().toStdString());

    TCommandLine result;
    // Help and version are answered before pictures or values are checked, so "korina export
    // --help" needs no picture. With both given, help wins.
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
    // Reached by options the export knows but that were given without "export", such as "korina
    // --quiet"; an unknown one has already failed in the parser.
    if (arguments.size() < 2 || arguments[1] != QStringLiteral("export"))
        return UsageError("The window takes no options; the export's follow 'export'.");

    TExportSettings& s = result.settings;
    // A core count of zero or less becomes one job. --jobs replaces this further down.
    s.jobs = cores > 0 ? cores : 1;
    s.pictures = parser.positionalArguments();
    if (s.pictures.isEmpty())
        return UsageError("No picture given.");
    for (const QString& picture : s.pictures)
        if (picture.isEmpty())
            return UsageError("An empty picture name.");

    if (parser.isSet(o.output)) {
        s.output = parser.value(o.output);
        if (s.output.isEmpty())
            return UsageError("--output: an empty path.");
    }
    // An explicit format wins over the output's name: "--format html -o a.png" never looks at the
    // ending. The value must be lower case, while the ending matches in any case, so "A.PNG" gives
    // a picture.
    if (parser.isSet(o.format)) {
        const QString format = parser.value(o.format);
        if (format == QStringLiteral("png"))
            s.format = TOutputFormat::Png;
        else if (format != QStringLiteral("html"))
            return UsageError("--format: not html or png: " + Quoted(format));
    } else if (s.output.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        s.format = TOutputFormat::Png;
    }
    if (parser.isSet(o.scale)) {
        const auto scale = WholeNumber(parser.value(o.scale), kMinPictureScale, kMaxPictureScale);
        if (!scale)
            return UsageError("--scale: not a whole number from " + std::to_string(kMinPictureScale) +
                              " to " + std::to_string(kMaxPictureScale) + ": " +
                              Quoted(parser.value(o.scale)));
        // Needs the format settled above, the one taken from the output's name included; checked
        // earlier, "--scale 2 -o a.png" would be refused.
        if (s.format != TOutputFormat::Png)
            return UsageError("--scale: only for pictures (--format png, or an output named *.png)");
        s.scale = *scale;
    }
    // The page's settings, each read as its description says.
    for (size_t i = 0; i < pageOptions.size(); ++i) {
        // Goes in the order of the descriptions, not of the command line, so with two bad values
        // the one described first is reported. Settings not given are skipped and keep their
        // defaults.
        const TPageOption& option = PageOptions()[i];
        if (!parser.isSet(pageOptions[i]))
            continue;
        // A flag has no text on the command line, so "1" is handed on as its value.
        const std::string value =
            option.form == TOptionForm::Flag ? "1" : parser.value(pageOptions[i]).toStdString();
        if (const auto error = ReadPageOption(option, value, s))
            return UsageError("--" + std::string(option.longName) + ": " + *error);
    }
    // 字形を選ぶ given: a set the page can take, and no phrase with it.
    const TPageOption& glyphs = PageOption("glyphSet");
    // The address difference gives the setting's index, 3 for the fourth description, which holds
    // only while PageOption returns a reference into PageOptions() itself. The checks run only if
    // the option was given, so an empty set is a mistake only when someone typed it.
    if (parser.isSet(pageOptions[size_t(&glyphs - PageOptions().data())])) {
        const std::string prefix = "--" + std::string(glyphs.longName) + ": ";
        try {
            const std::u32string characters = GlyphSetCharacters(s.glyphSet);
            if (characters.empty())
                return UsageError(prefix + "an empty set.");
            for (const char32_t c : characters)
                if (Cp932BytesOf(c).empty())
                    return UsageError(
                        prefix + "not a character of code page 932: " + Quoted(QString::fromUcs4(&c, 1)));
        } catch (const Exception& e) {
            return UsageError(prefix + e.Message());
        }
        // Has to follow the loop that reads the settings, as the phrase may come from the same
        // command line. A phrase that yields no characters counts as none.
        if (!PhraseCharactersOfUtf8(s.phrase).empty())
            return UsageError(prefix + GlyphSetWithPhraseMessage());
    }
    s.whole = parser.isSet(o.whole);
    // Compares the value, not whether the option was given, so "--animate --frame 1" passes.
    if (s.animate && s.frame != 1)
        return UsageError("--frame: one frame's page, but --animate asks for all of them");
    if (parser.isSet(o.jobs)) {
        const auto jobs = WholeNumber(parser.value(o.jobs), 1, MaxJobs);
        // The 256 is typed out here and has to change together with MaxJobs.
        if (!jobs)
            return UsageError("--jobs: not a whole number from 1 to 256: " + Quoted(parser.value(o.jobs)));
        s.jobs = *jobs;
    }
    s.quiet = parser.isSet(o.quiet);
    s.strict = parser.isSet(o.strict);
    s.verbose = parser.isSet(o.verbose);
    if (parser.isSet(o.maxPixels)) {
        s.maxPixels = PixelLimit::Parse(parser.value(o.maxPixels).toStdString());
        // Tests whether there is a number, not whether it is zero: 0 is a valid answer meaning no
        // limit. Without the option the field stays empty, which tells RunCommandLine to ask the
        // environment.
        if (!s.maxPixels)
            return UsageError(NotAPixelCount("--max-pixels", parser.value(o.maxPixels).toStdString()));
    }

    // The frame's far edges are picture coordinates too: a frame that would
    // reach past them fails every picture, so it is refused here. --whole
    // places the frame itself.
    if (!s.whole)
        if (const auto error = FrameReachError(s))
            return UsageError("--at: " + *error);

    result.action = TCommandLine::TAction::Export;
    return result;
}

bool CommandLineNeedsOutlines(const QStringList& arguments)
{
    // The job count plays no part in the answer, so one core will do. A command line that does not
    // parse needs no outlines; RunCommandLine reports the mistake.
    const TCommandLine command = ParseCommandLine(arguments, 1);
    if (command.action != TCommandLine::TAction::Export)
        return false;
    // The glyphs' ink maps come from their outlines.
    if (ChoosesShapes(command.settings))
        return true;
    if (!command.settings.lookAlike)
        return false;
    // The characters the cells hold: the phrase's, else the glyph.
    const QStringList phrase = PhraseCharacters(QString::fromStdString(command.settings.phrase));
    // The characters are asked about as one joined string, and a phrase takes the place of the
    // glyph, so the glyph is not looked at then.
    if (!phrase.isEmpty())
        return !IsMeasured(phrase.join(QString()).toStdString());
    // A glyph code page 932 lacks is held as its character reference
    // ("&#8364;"), which the glyph box's two bytes hold no other way: its
    // run is refused without an outline.
    const std::string& glyph = command.settings.glyph;
    // Longer than three, so that something stands between "&#" and ";": a bare "&#;" is not a
    // reference and goes on to the question below.
    if (glyph.size() > 3 && glyph.starts_with("&#") && glyph.ends_with(';'))
        return false;
    // The glyph is held in code page 932 bytes and is converted first, so that this call passes
    // UTF-8 as the one for the phrase does.
    return !IsMeasured(FromCp932(glyph).toStdString());
}

bool CommandLineNeedsPainting(const QStringList& arguments)
{
    const TCommandLine command = ParseCommandLine(arguments, 1);
    return command.action == TCommandLine::TAction::Export && command.settings.format == TOutputFormat::Png;
}

int RunCommandLine(const QStringList& arguments)
{
    // Only an export goes on to the limit, so a bad value in the environment cannot keep help or
    // version from being shown.
    TCommandLine command = ParseCommandLine(arguments, QThread::idealThreadCount());
    if (command.action == TCommandLine::TAction::Export) {
        // The limit for every picture of the run, the window library's
        // included: the option, else the variable, whose bad value is a
        // mistake in how the command was started.
        std::optional<uint64_t>& limit = command.settings.maxPixels;
        if (!limit) {
            // A variable that is set but empty counts as not set and gives the default.
            const char* const variable = std::getenv(PixelLimit::kVariable);
            if (variable && *variable)
                limit = PixelLimit::Parse(variable);
            else
                limit = PixelLimit::kDefault;
            if (!limit) {
                // Turns the export into a usage error, which the switch below then prints with
                // status 2. The variable's text cannot be null here, as only a failed Parse leaves
                // the limit empty.
                command.action = TCommandLine::TAction::UsageError;
                command.text = NotAPixelCount(PixelLimit::kVariable, variable);
            }
        }
        // Has to be set before the batch starts reading pictures. It is skipped only after a bad
        // variable, when no picture will be read.
        if (limit)
            PixelLimit::Set(*limit);
    }
    switch (command.action) {
        case TCommandLine::TAction::Help:
            // The help text brings its own line ends, so none is added; the version's line gets
            // one.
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
            // The only action that leaves the switch; the batch's result becomes the exit status.
            break;
    }
    return RunExportBatch(command.settings);
}
