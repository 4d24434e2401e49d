#include "app/WindowLibrary.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "cli/CommandLine.h"
#include "cli/ExportBatch.h"
#include "app/GlyphInk.h"
#include "app/PagePicture.h"
#include "app/Program.h"
#include "platform/Application.h"
#include "platform/FileNames.h"
#include "engine/PixelLimit.h"

extern "C" void KorinaWindowLibraryIdentity(const char** version, const char** build)
{
    *version = KORINA_VERSION;
    *build = KORINA_BUILD_IDENTITY;
}

extern "C" int KorinaRunWindow(int argc, char** argv)
{
    try {
        const std::unique_ptr<TQtApplication> app = OpenWindowApplication(argc, argv);
        TProgram program(*app, argv[0]);
        program.OpenFromArguments(ArgumentsText(argc, argv));
        return app->exec();
    } catch (...) {
        const std::string text = TApplication::ReportText(TApplication::MessageOf(std::current_exception()));
        std::fprintf(stderr, "korina: %s\n", text.c_str());
        return 1;
    }
}

namespace {

QtMessageHandler qtHandler = nullptr;

// Qt's offscreen platform asks for the session's runtime folder, which a
// server's or a cron job's environment often lacks, and Qt says so on
// standard error at every run; nothing of the command line uses it.
void WithoutRuntimeFolderWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    if (qtHandler)
        qtHandler(type, context, message);
}

}  // namespace

extern "C" int KorinaRunCommandLine(int argc, char** argv)
{
    try {
        // The command line needs no display, whatever the environment says.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qtHandler = qInstallMessageHandler(WithoutRuntimeFolderWarning);
        QGuiApplication app(argc, argv);
        UseOutlineCoverage();
        UsePagePictures();
        return RunCommandLine(ArgumentsText(argc, argv));
    } catch (...) {
        const std::string text = TApplication::ReportText(TApplication::MessageOf(std::current_exception()));
        std::fprintf(stderr, "korina export: %s\n", text.c_str());
        return 1;
    }
}

extern "C" int KorinaConvertWholePicture(const TPageJob* job, const TExportSettings* settings,
                                         std::vector<std::string>* warnings, std::string* failure)
{
    try {
        // The library's own copy of the limit, as the run's settings give it.
        if (settings->maxPixels)
            PixelLimit::Set(*settings->maxPixels);
        // An empty result means the page was written. A returned failure and an exception both end
        // at the 1 below, with the text in `failure`, which must not be null.
        const std::optional<std::string> result = ConvertWholePicture(*job, *settings, warnings);
        if (!result)
            return 0;
        *failure = *result;
    } catch (...) {
        *failure = TApplication::ReportText(TApplication::MessageOf(std::current_exception()));
    }
    return 1;
}
