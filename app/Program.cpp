#include "app/Program.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>

#include "app/MainWindow.h"
#include "app/OpenRequests.h"
#include "app/WindowSettings.h"
#include "platform/Application.h"
#include "platform/FileNames.h"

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
