#include "app/Program.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>

#include "app/MainWindow.h"
#include "app/OpenRequests.h"
#include "platform/Application.h"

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
    form_->show();
}

void TProgram::OpenFromArguments(const QStringList& arguments)
{
    if (const auto picture = PictureArgument(arguments))
        form_->OpenPicture(picture->toStdString());
}

TProgram::~TProgram()
{
    Form1 = nullptr;
}
