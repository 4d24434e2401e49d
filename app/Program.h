// The program as it starts: the application's title, icon and language,
// and the main window shown where the last run left it (its settings file
// is read here and written as the window closes). main() only adds the message loop; benchmarks
// start the same program to time it.
#pragma once

#include "platform/GuiOnly.h"

#include <QStringList>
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

    // `korina PICTURE`: the window loads the picture once the message loop
    // runs, as its load button would.
    void OpenFromArguments(const QStringList& arguments);

private:
    QTranslator qtTexts_;
    QString settingsFile_;
    std::unique_ptr<TForm1> form_;
};
