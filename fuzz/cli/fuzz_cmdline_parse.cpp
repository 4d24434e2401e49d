// libFuzzer target: arbitrary bytes as the arguments of `korina export`, one
// argument a line, through the parsing and checking of the command line and
// the planning of the pages (which only looks at the file system). Every
// accepted command must hold values within the limits the options state.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <variant>
#include <vector>

#include "FuzzSetup.h"
#include "PhraseCells.h"
#include "cli/CommandLine.h"
#include "cli/ExportBatch.h"
#include "cli/WholePicture.h"
#include "export/Phrase.h"
#include "platform/Cp932.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

// The target plans pages and converts none, so it links no window library
// and no picture reader: the export batch's whole-picture way is never taken.
std::optional<std::string> ConvertWholePicture(const TPageJob&, const TExportSettings&,
                                               std::vector<std::string>*)
{
    std::abort();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup();
    // The help text names the program from the application's arguments.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList arguments{QStringLiteral("korina")};
    std::vector<std::string> bytes{"korina"};
    size_t start = 0;
    for (size_t i = 0; i <= size && arguments.size() < 64; ++i)
        if (i == size || data[i] == '\n') {
            const std::string argument(reinterpret_cast<const char*>(data) + start, i - start);
            arguments << QString::fromLocal8Bit(argument);
            bytes.push_back(argument);
            start = i + 1;
        }
    std::vector<const char*> argv;
    for (const std::string& argument : bytes)
        argv.push_back(argument.c_str());
    const bool commandLine = IsCommandLineRun(int(argv.size()), argv.data());

    const TCommandLine command = ParseCommandLine(arguments, 2);
    if (command.action != TCommandLine::TAction::Export)
        return 0;
    Check(commandLine);
    const TExportSettings& s = command.settings;
    Check(s.n >= 32 && s.n <= 99);
    Check(s.k >= 1 && s.k <= 2046);
    Check(s.jobs >= 1 && s.jobs <= 256);
    Check(!s.pictures.isEmpty());
    Check(s.background.Value() <= 0xFFFFFF);
    Check(Cp932Length(FromCp932(s.glyph)) <= 2 || s.glyph.find("&#") != std::string::npos);
    // An accepted phrase makes its cells without an error.
    const QString phrase = QString::fromStdString(s.phrase);
    const int length = PhraseLength(phrase);
    Check(length <= 256);
    const std::vector<std::string> cells = PhraseCellBytes(phrase);
    Check(cells.size() <= size_t(length));
    for (const std::string& cell : cells)
        Check(IsFullWidthCell(cell));

    Check(s.scale >= 1 && s.scale <= 8);
    Check(s.scale == 1 || s.format == TOutputFormat::Png);

    const auto plan = PlanPages(s.pictures, s.output, s.format);
    if (const auto* jobs = std::get_if<std::vector<TPageJob>>(&plan))
        Check(jobs->size() == size_t(s.pictures.size()));
    return 0;
}
