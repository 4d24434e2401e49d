// Compiled as code of the korina executable (korina_cli, KORINA_CORE_ONLY)
// by the tests app_core_only_code_refuses_*, which pass when the build
// stops at the GUI header.
#ifdef PROBE_OurGuiHeader
#include "platform/Graphics.h"
#endif
#ifdef PROBE_QtGuiHeader
#include <QImage>
#endif

#include "cli/ExportBatch.h"

int CoreOnlyProbe()
{
    return TExportSettings().n;
}
