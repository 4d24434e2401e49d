/*
 * Routes Qt's messages through one process-wide handler, which reads a thread-local pointer to
 * find the printing thread's collector and so needs no lock for it.
 */
#include "cli/LibraryMessages.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>

namespace {

thread_local std::vector<std::string>* t_collector = nullptr;
std::atomic<bool> g_verbose{false};
QtMessageHandler g_previous = nullptr;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const std::string text = qFormatLogMessage(type, context, message).toStdString();
    // Qt aborts after a fatal message, so a collected one would never be shown.
    if (t_collector && type != QtFatalMsg) {
        t_collector->push_back(text);
    } else if (g_verbose || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

}  // namespace

TLibraryMessages::TLibraryMessages(bool verbose)
{
    g_verbose = verbose;
    g_previous = qInstallMessageHandler(Handle);
}

TLibraryMessages::~TLibraryMessages()
{
    qInstallMessageHandler(g_previous);
}

TLibraryMessages::TCollect::TCollect(std::vector<std::string>& into) : previous_(t_collector)
{
    // Collectors nest: the inner one takes over until its destructor restores previous_.
    t_collector = &into;
}

TLibraryMessages::TCollect::~TCollect()
{
    t_collector = previous_;
}
