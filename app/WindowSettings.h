// What the window remembers between runs: where it and the preview were,
// the folders of the last load and save, the zoom and whether a saved page
// opens in the browser. Nothing that makes the page (N, K, the glyph, the
// title, the colour, the square cells) is kept: every start makes the same
// page. The file is outside data: every value is checked on reading, and
// one that is missing, malformed or out of range is left at its default.
// Qt Core only.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QSettings;

struct TWindowSettings {
    // The window's client area in its normal (not maximised) state.
    std::optional<QRect> windowBounds;
    bool windowMaximized = false;
    // The preview's client area, and whether it was open at the close.
    std::optional<QRect> previewBounds;
    bool previewOpen = false;
    // Existing folders, absolute; empty for none.
    QString loadFolder;
    QString saveFolder;
    // One of the view's zoom levels, or FitZoomSetting for 画面に合わせる.
    std::optional<double> zoom;
    bool openAfterSave = false;

    static constexpr double FitZoomSetting = 0.0;

    bool operator==(const TWindowSettings&) const = default;
};

// The settings in the file, checked; a file that is missing, unreadable or
// not a settings file gives the defaults.
TWindowSettings ReadWindowSettings(QSettings& file);
// Writes them and flushes the file; a file that cannot be written is left
// as it is, quietly.
void WriteWindowSettings(QSettings& file, const TWindowSettings& settings);

// The settings file's largest size. What the window writes stays under
// 10 KB even with both folders at the longest path the system takes
// (4,096 bytes each); a larger file is no settings file of ours, and
// Qt's reader would hold many times its size in memory (1.29 GB and 2.3 s
// for 50 MB of valid lines), so it is not read at all.
constexpr qint64 MaxSettingsFileBytes = 64 * 1024;

// The settings of the file at `path` (its name as FileNameText gives it),
// read only when it is a regular file (a link to one is followed) of at
// most MaxSettingsFileBytes; otherwise (missing, a FIFO, a device, a
// folder, too large, unreadable) the defaults, at once.
TWindowSettings LoadWindowSettings(const QString& path);
// Writes them to the file at `path`, replacing a regular file whole (the
// target of a link) or making a missing one and its folder; a name that
// is there but not a regular file is left as it is, as is a file that
// cannot be written, quietly.
void SaveWindowSettings(const QString& path, const TWindowSettings& settings);

// The program's own settings file, in the platform's usual place for it
// (~/.config/korina/korina.conf on Linux, or under $XDG_CONFIG_HOME).
QString WindowSettingsFile();

// Where a window remembered at `saved` goes now: there, when the middle of
// its top edge lies on one of the screens present (their available areas);
// otherwise the same size, no larger than the primary screen's area,
// centred on it.
QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& screens, const QRect& primary);

// Where a window of `size` (frame included) first opens beside `owner` (its
// frame) on `screen` (the available area of the screen that holds the
// owner): to its right, `gap` apart, tops level, when there is room there;
// else to its left; else at the screen's left edge, over the owner's left
// part (the picture, not the controls). Always wholly on that screen, no
// larger than it, its top as near the owner's as that allows.
QRect PlaceBeside(const QRect& owner, const QSize& size, const QRect& screen, int gap);
