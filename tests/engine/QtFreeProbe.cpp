// Compiled with the engine's own include path and definitions by the tests
// engine_refuses_*, which pass when the build stops at the Qt header: the
// engine has no Qt on its path at all, not even Qt's core library. With no
// probe chosen it compiles (engine_probe_compiles_without_qt), so the others
// fail for the header alone.
#if defined(PROBE_QString)
#include <QString>
#elif defined(PROBE_QtCoreQString)
#include <QtCore/QString>
#elif defined(PROBE_QtGuiQImage)
#include <QtGui/QImage>
#elif defined(PROBE_QtWidgetsQWidget)
#include <QtWidgets/QWidget>
#endif

#include "engine/PageSettings.h"
#include "engine/TextArtPage.h"

int QtFreeProbe()
{
    return TPageSettings().n;
}
