/*
 * Turns a start's arguments or a drop's URLs into at most one path, without checking that it
 * exists.
 */
#include "app/OpenRequests.h"

std::optional<QString> PictureArgument(const QStringList& arguments)
{
    qsizetype first = 1;
    // Only one is skipped: with the arguments korina, --, -- the second "--" is returned.
    if (arguments.size() > first && arguments[first] == QStringLiteral("--"))
        ++first;
    if (arguments.size() <= first || arguments[first].isEmpty())
        return std::nullopt;
    return arguments[first];
}

std::optional<QString> DroppedPicture(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}
