// Which file a start of the window or a drop on it asks to open.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The picture named on the window's command line (`korina PICTURE`): the
// first argument after the program's name, also after a "--". Qt has taken
// its own options out by then.
std::optional<QString> PictureArgument(const QStringList& arguments);

// The file a drop loads: the first local file among the dropped URLs;
// anything else (web addresses, other schemes) is passed over. None when
// no local file is among them.
std::optional<QString> DroppedPicture(const QList<QUrl>& urls);
