#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/MainWindow.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    TQtApplication app(argc, argv);
    // The title of the message boxes comes from the executable's name. The
    // window caption is ours alone: no application display name is set, as
    // Qt would append it to every caption.
    Application().SetTitle(TApplication::TitleFromExecutable(argv[0]));
    app.setWindowIcon(QIcon(QStringLiteral(":/korina.png")));
    app.setDesktopFileName(QStringLiteral("korina"));

    // The platform's dialogs speak the window's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    TForm1 form;
    Form1 = &form;
    form.show();
    const int code = app.exec();
    Form1 = nullptr;
    return code;
}
