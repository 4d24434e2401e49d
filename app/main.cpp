#include <QLabel>

#include "platform/Application.h"

int main(int argc, char** argv)
{
    TQtApplication app(argc, argv);
    Application().SetTitle(TApplication::TitleFromExecutable(argv[0]));
    QLabel placeholder(QStringLiteral("ＫＯＲＩＮＡ"));
    placeholder.setWindowTitle(QStringLiteral("ＫＯＲＩＮＡ"));
    placeholder.resize(466, 372);
    placeholder.show();
    return app.exec();
}
