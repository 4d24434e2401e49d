/*
 * Turns a caught exception into display text and passes exceptions from event handlers to one
 * replaceable function, or to stderr while none is set.
 */
#include "engine/ErrorText.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "engine/Exceptions.h"

std::string MessageOf(std::exception_ptr error)
{
    try {
        // The pointer must not be null here. Exception derives from std::exception, so its handler
        // has to stay ahead of that one.
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        return Messages::OutOfMemory;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "不明な例外";
    }
}

std::string ReportText(const std::string& message)
{
    // An empty message stays empty rather than becoming a lone full stop.
    if (message.empty() || message.back() == '.')
        return message;
    return message + ".";
}

namespace {

void (*handlerExceptionReport)(std::exception_ptr) = nullptr;

}  // namespace

void ReportHandlerException(std::exception_ptr error)
{
    if (!error)
        return;
    if (handlerExceptionReport)
        handlerExceptionReport(error);
    else
        std::fprintf(stderr, "%s\n", ReportText(MessageOf(error)).c_str());
}

void SetHandlerExceptionReport(void (*report)(std::exception_ptr error))
{
    handlerExceptionReport = report;
}
