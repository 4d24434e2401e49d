#include <QCoreApplication>

#include "app/Program.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    TQtApplication app(argc, argv);
    TProgram program(app, argv[0]);
    program.OpenFromArguments(QCoreApplication::arguments());
    return app.exec();
}
