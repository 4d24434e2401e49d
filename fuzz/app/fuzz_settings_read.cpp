// libFuzzer target: arbitrary bytes as the window's settings file, read as
// the program reads it at start. Whatever the file holds, every value taken
// must be one the window can use: sizes above 0, a zoom that is one of the
// view's levels, folders that exist and are absolute.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "FuzzSetup.h"
#include "engine/ViewMapping.h"
#include "app/WindowSettings.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void CheckBounds(const std::optional<QRect>& bounds)
{
    if (bounds)
        Check(bounds->width() > 0 && bounds->height() > 0);
}

void CheckFolder(const QString& folder)
{
    if (!folder.isEmpty())
        Check(QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzSetup();
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzFile held;
    held.Hold(data, size);
    // As the program reads it: the size limit, the private copy, the checks.
    const TWindowSettings settings = LoadWindowSettings(QString::fromStdString(held.Path()));
    CheckBounds(settings.windowBounds);
    CheckBounds(settings.previewBounds);
    CheckFolder(settings.loadFolder);
    CheckFolder(settings.saveFolder);
    if (settings.zoom)
        Check(*settings.zoom == TWindowSettings::FitZoomSetting ||
              std::find(std::begin(ZoomLevels), std::end(ZoomLevels), *settings.zoom) !=
                  std::end(ZoomLevels));
    return 0;
}
