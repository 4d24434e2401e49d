// The program as it starts: the application's title, icon and language,
// and the main window shown. main() only adds the message loop; benchmarks
// start the same program to time it.
#pragma once

#include <QTranslator>
#include <memory>

class TForm1;
class TQtApplication;

class TProgram {
public:
    TProgram(TQtApplication& app, const char* executable);
    ~TProgram();

    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TForm1& Form() { return *form_; }

private:
    QTranslator qtTexts_;
    std::unique_ptr<TForm1> form_;
};
