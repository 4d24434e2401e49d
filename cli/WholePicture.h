// The way of a picture through its whole decoded bitmap, exactly as the
// window loads it (every kind, and a JPEG the streaming way refuses). It
// needs Qt's image and widget libraries, so the export batch (korina_cli,
// Qt's core library only) leaves its definition to the final link, which
// holds exactly one: app/WholePicture.cpp where the GUI libraries are linked
// (the window library, the tests), app/WindowLoader.cpp in the korina
// executable, which takes it from the window library, loaded the first time
// a picture needs it, and gives the library's absence as the picture's
// failure.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TPageJob;
struct TExportSettings;

std::optional<std::string> ConvertWholePicture(const TPageJob& job, const TExportSettings& settings,
                                               std::vector<std::string>* warnings);
