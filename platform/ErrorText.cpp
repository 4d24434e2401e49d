#include <new>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Exceptions.h"

// The text of an error, apart from the application that shows it: the
// command line reports errors without any window library.

std::string TApplication::MessageOf(std::exception_ptr error)
{
    try {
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

std::string TApplication::ReportText(const std::string& message)
{
    if (message.empty() || message.back() == '.')
        return message;
    return message + ".";
}
