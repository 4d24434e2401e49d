/*
 * Tests a path's text alone; HasJpegExtension compares what LowerExtension returns, while
 * IsJpegName searches the raw path.
 */
#include "engine/JpegNames.h"

#include <cctype>

bool IsJpegName(const std::string& fileName)
{
    return fileName.find(".JPG") != std::string::npos || fileName.find(".jpg") != std::string::npos;
}

std::string LowerExtension(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/photo" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot + 1);
    // Without the cast, a negative char passed to tolower would be undefined behaviour.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool HasJpegExtension(const std::string& fileName)
{
    const std::string ext = LowerExtension(fileName);
    return ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif";
}
