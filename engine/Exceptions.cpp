/*
 * Builds the texts that the exception classes carry. Constructors and the static factories pick a
 * template from Messages, fill in a file name, extension or kind where it has a place for one, and
 * hand the finished string to the base class. The factories return the exception by value, so the
 * caller still has to throw it.
 */
#include "engine/Exceptions.h"

std::string FormatMessage(const std::string& fmt, const std::string& arg)
{
    std::string out;
    out.reserve(fmt.size() + arg.size());
    for (size_t i = 0; i < fmt.size(); ++i) {
        // Only fmt is scanned, so a "%s" inside arg, say in a file name, is copied literally. A
        // '%' without an 's' after it is kept.
        if (fmt[i] == '%' && i + 1 < fmt.size() && fmt[i + 1] == 's') {
            out += arg;
            ++i;
        } else {
            out += fmt[i];
        }
    }
    return out;
}

EOutOfMemory::EOutOfMemory() : Exception(Messages::OutOfMemory)
{
}
EIntOverflow::EIntOverflow() : Exception(Messages::IntOverflow)
{
}
EFOpenError::EFOpenError(const std::string& fileName)
    : EStreamError(FormatMessage(Messages::FOpenError, fileName))
{
}
EFCreateError::EFCreateError(const std::string& fileName)
    : EStreamError(FormatMessage(Messages::FCreateError, fileName))
{
}
EReadError::EReadError() : EStreamError(Messages::ReadError)
{
}
EWriteError::EWriteError() : EStreamError(Messages::WriteError)
{
}
EWriteError::EWriteError(const std::string& fileName)
    : EStreamError(FormatMessage(Messages::FileWriteError, fileName))
{
}

EInvalidGraphic EInvalidGraphic::InvalidBitmap()
{
    return EInvalidGraphic(Messages::InvalidBitmap);
}
EInvalidGraphic EInvalidGraphic::InvalidIcon()
{
    return EInvalidGraphic(Messages::InvalidIcon);
}
EInvalidGraphic EInvalidGraphic::UnknownExtension(const std::string& lowerExt)
{
    return EInvalidGraphic(FormatMessage(Messages::UnknownExtension, lowerExt));
}
EInvalidGraphic EInvalidGraphic::UnsupportedVariant(const std::string& kind, const std::string& variant)
{
    // The one message with two arguments: the kind, then the variant.
    const std::string text = Messages::UnsupportedVariant;
    // FormatMessage would put one argument in both places. In UTF-8 the places are at bytes 6 and
    // 16, so the middle piece is 16 - 6 - 2 = 8 bytes from byte 8.
    const size_t first = text.find("%s");
    const size_t second = text.find("%s", first + 2);
    return EInvalidGraphic(text.substr(0, first) + kind + text.substr(first + 2, second - first - 2) +
                           variant + text.substr(second + 2));
}
EInvalidGraphicOperation EInvalidGraphicOperation::NoBitmap()
{
    return EInvalidGraphicOperation(Messages::NoBitmap);
}
