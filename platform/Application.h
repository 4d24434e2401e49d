// The application object: title, the default error report, and processing
// pending messages on request.
#pragma once

#include "platform/GuiOnly.h"

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

#include "engine/ErrorText.h"

class TApplication {
public:
    // The title rule: the executable's name without folder and extension,
    // the first character as it is and every later one lower case
    // ("korina" -> "korina", "KORINA.EXE" -> "Korina").
    static std::string TitleFromExecutable(const std::string& path);

    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // The default error report for the exception in flight (call inside a
    // catch block) or for a kept one.
    void HandleException();
    void HandleException(std::exception_ptr error);
    // Shows the report: application title, error icon, OK, the message with
    // a closing ".".
    void ShowException(const std::string& message);

    // Lets Qt process every pending event, then returns.
    void ProcessMessages();

    // Runs `work` on a worker thread and processes pending messages here
    // until it is done, so that the window stays usable during long work
    // that has no steps of its own to report. An exception that `work`
    // lets out is raised here afterwards. `work` must not touch widgets.
    void ProcessMessagesWhile(const std::function<void()>& work);

    // When set, receives the report's text instead of the message box
    // (tests, and builds without a GUI).
    std::function<void(const std::string& text)> OnShowException;

    static std::string MessageOf(std::exception_ptr error) { return ::MessageOf(error); }
    static std::string ReportText(const std::string& message) { return ::ReportText(message); }

private:
    std::string title_;
};

TApplication& Application();

// QApplication that sends every exception a handler lets out to the default
// error report; the program then goes on.
class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
