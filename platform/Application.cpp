/*
 * Provides the shared application object and brings exceptions to one report. What an event
 * handler throws is caught in notify, turned into text and given to the hook if set, else to
 * stderr without a QApplication, else to a message box. Long work can run on a second thread while
 * the calling thread keeps processing events.
 */
#include "platform/Application.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QMessageBox>
#include <QWidget>
#include <cstdio>

#include "engine/Exceptions.h"

TApplication& Application()
{
    static TApplication app;
    return app;
}

namespace {

// Wherever the application object is part of the program, what an event
// handler lets out gets its default report.
[[maybe_unused]] const bool handlerExceptionsReported = [] {
    // Application() builds its object on first use, so the handler can be set during static
    // initialization.
    SetHandlerExceptionReport([](std::exception_ptr error) { Application().HandleException(error); });
    return true;
}();

}  // namespace

std::string TApplication::TitleFromExecutable(const std::string& path)
{
    const QString file = QString::fromStdString(path).section(QLatin1Char('/'), -1);
    // Only the last dot counts, and not one in first place: "a.b.c" gives "a.b", ".korina" stays
    // whole.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? file.left(dot) : file;
    if (base.isEmpty())
        return {};
    return (base.left(1) + base.mid(1).toLower()).toStdString();
}

void TApplication::HandleException()
{
    HandleException(std::current_exception());
}

void TApplication::HandleException(std::exception_ptr error)
{
    // Outside a catch block std::current_exception() is null, and nothing is reported.
    if (error)
        ShowException(MessageOf(error));
}

void TApplication::ShowException(const std::string& message)
{
    const std::string text = ReportText(message);
    if (OnShowException) {
        OnShowException(text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", title_.c_str(), text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title_), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void TApplication::ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ProcessMessagesWhile(const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The lock covers only done; failure is written before it and read only after join(),
        // which orders the two threads.
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    // The worker's end is seen within a few milliseconds; meanwhile every
    // pending message gets its turn.
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // The predicate is tested before waiting, so an end already signalled is not missed; a
            // timeout gives false and lets messages run.
            if (finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; }))
                break;
        }
        ProcessMessages();
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TQtApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must stay inside the catch block, since the report reads the exception in flight.
        Application().HandleException();
        return true;
    }
}
