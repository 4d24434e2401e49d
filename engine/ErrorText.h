// The text of an error, apart from the application that shows it: the
// command line reports errors without any window library.
#pragma once

#include <exception>
#include <string>

// The message of an exception (call inside a catch block with
// std::current_exception(), or with a kept one).
std::string MessageOf(std::exception_ptr error);

// The report's text: the message with a closing ".".
std::string ReportText(const std::string& message);

// Where an exception goes that an event handler let out when the handler's
// caller carries on (the decoder's reports): the application object's
// default report, which the application object puts here when it is part of
// the program; until then standard error.
void ReportHandlerException(std::exception_ptr error);
void SetHandlerExceptionReport(void (*report)(std::exception_ptr error));
