// The program as it starts: the application with a display to show it on,
// its title, icon and language, a word when no Japanese font is there, and
// the main window shown where the last run left it (its settings file is
// read here and written as the window closes). main() only adds the
// message loop; benchmarks start the same program to time it.
#pragma once

#include "platform/GuiOnly.h"

#include <QStringList>
#include <QTranslator>
#include <memory>
#include <optional>
#include <string>

class TForm1;
class TQtApplication;

// The window's application on the display Qt finds (Wayland, then X, or
// QT_QPA_PLATFORM's). Where there is none, one line on standard error says
// so and names `korina export`, and the program ends with status 1: Qt's
// own failure would abort with advice to reinstall. Qt's messages while it
// looks are kept back and passed on only when it finds one.
std::unique_ptr<TQtApplication> OpenWindowApplication(int& argc, char** argv);
extern const char* const NoDisplayLine;

// The line for a system without a Japanese font, where the window's every
// label would be empty boxes; nothing when one is there.
std::optional<std::string> MissingJapaneseFontLine();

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
