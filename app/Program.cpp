#include "app/Program.h"

#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/MainWindow.h"
#include "app/OpenRequests.h"
#include "app/WindowSettings.h"
#include "platform/Application.h"
#include "platform/FileNames.h"

const char* const NoDisplayLine =
    "korina: no display to open the window on (neither Wayland nor X); 'korina export' writes pages "
    "without one.";

namespace {

// A message of Qt's, kept while the application looks for its display,
// with copies of its context's texts, which need not outlive the call.
struct THeldMessage {
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;

    void PassOn(QtMessageHandler handler) const
    {
        const auto OrNull = [](const QByteArray& b) { return b.isNull() ? nullptr : b.constData(); };
        handler(type, QMessageLogContext(OrNull(file), line, OrNull(function), OrNull(category)), text);
    }
};

QtMessageHandler passOn = nullptr;
std::vector<THeldMessage>* held = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt's fatal end of the search: no platform plugin could be started.
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        std::fprintf(stderr, "%s\n", NoDisplayLine);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        for (const THeldMessage& m : *held)
            m.PassOn(passOn);
        passOn(type, context, text);
        return;
    }
    held->push_back({type, QByteArray(context.file), context.line, QByteArray(context.function),
                     QByteArray(context.category), text});
}

}  // namespace

std::unique_ptr<TQtApplication> OpenWindowApplication(int& argc, char** argv)
{
    std::vector<THeldMessage> messages;
    held = &messages;
    passOn = qInstallMessageHandler(HoldMessage);
    const auto restore = [] {
        qInstallMessageHandler(passOn);
        held = nullptr;
    };
    std::unique_ptr<TQtApplication> app;
    try {
        app = std::make_unique<TQtApplication>(argc, argv);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    for (const THeldMessage& m : messages)
        m.PassOn(passOn);
    return app;
}

std::optional<std::string> MissingJapaneseFontLine()
{
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        return std::nullopt;
    return "korina: no Japanese font found: the window's labels show as empty boxes; the package "
           "fonts-ipafont-gothic or fonts-noto-cjk brings one.";
}

TProgram::TProgram(TQtApplication& app, const char* executable)
{
    // The icon lives in this static library: without this reference the
    // linker would leave its registration out.
    Q_INIT_RESOURCE(korina);

    // The title of the message boxes comes from the executable's name. The
    // window caption is ours alone: no application display name is set, as
    // Qt would append it to every caption.
    Application().SetTitle(TApplication::TitleFromExecutable(executable));
    app.setWindowIcon(QIcon(QStringLiteral(":/korina.png")));
    app.setDesktopFileName(QStringLiteral("korina"));

    // The platform's dialogs speak the window's language.
    if (qtTexts_.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts_);

    // The window still starts: its pages need no font, only its labels.
    if (const auto line = MissingJapaneseFontLine())
        std::fprintf(stderr, "%s\n", line->c_str());

    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    // What the last run left: a missing or damaged file gives the start
    // values, and a file that cannot be written is left quietly.
    settingsFile_ = WindowSettingsFile();
    const TWindowSettings remembered = LoadWindowSettings(settingsFile_);
    form_->ApplySettings(remembered);
    form_->OnClosing = [this] { SaveWindowSettings(settingsFile_, form_->RememberedSettings()); };
    form_->show();
    if (remembered.previewOpen)
        form_->PreviewButtonClick(form_.get());
}

void TProgram::OpenFromArguments(const QStringList& arguments)
{
    if (const auto picture = PictureArgument(arguments))
        form_->OpenPicture(FileNameBytes(*picture));
}

TProgram::~TProgram()
{
    Form1 = nullptr;
}
