// WebP through Qt's reader (a package of Qt's plugins of its own), which
// gives the first frame of an animated one.
#include "platform/PictureLoaders.h"

QImage ReadWebpPicture(TStream& stream)
{
    return ReadQtPicture(stream, "webp");
}
