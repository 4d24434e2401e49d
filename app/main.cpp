#include "app/Program.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    TQtApplication app(argc, argv);
    TProgram program(app, argv[0]);
    return app.exec();
}
