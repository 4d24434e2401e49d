/*
 * Keeps the window's remembered state in an INI file whose values are all plain text. Reading
 * takes the file's bytes up to a size limit, puts them in a private temporary copy, lets QSettings
 * parse that copy, and then checks each value by itself, so a bad one falls back to its default
 * without spoiling the rest. Saving goes the other way: QSettings writes a temporary file, whose
 * finished bytes then go to the real path. The last two functions only compute rectangles, fitting
 * a saved or new window to the screens present now.
 */
#include "app/WindowSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <iterator>

#include "engine/ViewMapping.h"
#include "export/PageFile.h"
#include "platform/FileNames.h"

namespace {

// Larger than any screen, far from where sums of coordinates overflow.
constexpr int MaxCoordinate = 100000;

// The text of a plain value; a list (a value with commas) or a missing key
// gives nothing.
std::optional<QString> Text(const QSettings& file, const QString& key)
{
    const QVariant value = file.value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// `ok` starts false, so a missing key is refused just like text that is no decimal int or
// overflows one. A number outside least..most is refused, not clamped: a width of "0" parses but
// fails against a least of 1.
std::optional<int> Integer(const QSettings& file, const QString& key, int least, int most)
{
    const auto text = Text(file, key);
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    if (!ok || value < least || value > most)
        return std::nullopt;
    return value;
}

// Exact, lower-case words only: "True" or "1" gives nothing, and so does a missing key, since an
// empty optional equals neither word.
std::optional<bool> Flag(const QSettings& file, const QString& key)
{
    const auto text = Text(file, key);
    if (text == QStringLiteral("true"))
        return true;
    if (text == QStringLiteral("false"))
        return false;
    return std::nullopt;
}

// A place and size: all four values there, the size above 0.
std::optional<QRect> Bounds(const QSettings& file, const QString& group)
{
    const auto left = Integer(file, group + QStringLiteral("/left"), -MaxCoordinate, MaxCoordinate);
    const auto top = Integer(file, group + QStringLiteral("/top"), -MaxCoordinate, MaxCoordinate);
    const auto width = Integer(file, group + QStringLiteral("/width"), 1, MaxCoordinate);
    const auto height = Integer(file, group + QStringLiteral("/height"), 1, MaxCoordinate);
    if (!left || !top || !width || !height)
        return std::nullopt;
    return QRect(*left, *top, *width, *height);
}

void WriteBounds(QSettings& file, const QString& group, const std::optional<QRect>& bounds)
{
    // With no keys written, Bounds finds none at the next reading and gives nothing again.
    if (!bounds)
        return;
    // Stored as text because Text refuses any other type: an int set here would be turned down if
    // read back from the same QSettings object.
    file.setValue(group + QStringLiteral("/left"), QString::number(bounds->left()));
    file.setValue(group + QStringLiteral("/top"), QString::number(bounds->top()));
    file.setValue(group + QStringLiteral("/width"), QString::number(bounds->width()));
    file.setValue(group + QStringLiteral("/height"), QString::number(bounds->height()));
}

// Empty unless the text names a folder that exists at this moment. A relative path is refused, as
// its meaning would change with the working directory.
QString Folder(const QSettings& file, const QString& key)
{
    const auto text = Text(file, key);
    if (!text || text->isEmpty() || !QDir::isAbsolutePath(*text) || !QFileInfo(*text).isDir())
        return {};
    return *text;
}

std::optional<double> Zoom(const QSettings& file)
{
    const auto text = Text(file, QStringLiteral("view/zoom"));
    if (!text)
        return std::nullopt;
    if (*text == QStringLiteral("fit"))
        return TWindowSettings::FitZoomSetting;
    bool ok = false;
    const double level = text->toDouble(&ok);
    // The match is exact, so a level must survive being written by QString::number, which keeps
    // six significant digits: 0.5 returns equal, while 0.3333333 would come back as 0.333333 and
    // be refused. "nan" parses but equals no level.
    if (!ok || std::find(std::begin(ZoomLevels), std::end(ZoomLevels), level) == std::end(ZoomLevels))
        return std::nullopt;
    return level;
}

}  // namespace

TWindowSettings ReadWindowSettings(QSettings& file)
{
    TWindowSettings settings;
    if (file.status() != QSettings::NoError)
        return settings;
    settings.windowBounds = Bounds(file, QStringLiteral("window"));
    settings.windowMaximized = Flag(file, QStringLiteral("window/maximized")).value_or(false);
    settings.previewBounds = Bounds(file, QStringLiteral("preview"));
    settings.previewOpen = Flag(file, QStringLiteral("preview/open")).value_or(false);
    settings.loadFolder = Folder(file, QStringLiteral("folders/load"));
    settings.saveFolder = Folder(file, QStringLiteral("folders/save"));
    settings.zoom = Zoom(file);
    settings.openAfterSave = Flag(file, QStringLiteral("page/openAfterSave")).value_or(false);
    return settings;
}

void WriteWindowSettings(QSettings& file, const TWindowSettings& settings)
{
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // Optional values are skipped below when unset; without clearing first, their old keys would
    // stay and be read as current.
    file.clear();
    WriteBounds(file, QStringLiteral("window"), settings.windowBounds);
    file.setValue(QStringLiteral("window/maximized"), flag(settings.windowMaximized));
    WriteBounds(file, QStringLiteral("preview"), settings.previewBounds);
    file.setValue(QStringLiteral("preview/open"), flag(settings.previewOpen));
    if (!settings.loadFolder.isEmpty())
        file.setValue(QStringLiteral("folders/load"), settings.loadFolder);
    if (!settings.saveFolder.isEmpty())
        file.setValue(QStringLiteral("folders/save"), settings.saveFolder);
    if (settings.zoom)
        file.setValue(QStringLiteral("view/zoom"), *settings.zoom == TWindowSettings::FitZoomSetting
                                                       ? QStringLiteral("fit")
                                                       : QString::number(*settings.zoom));
    file.setValue(QStringLiteral("page/openAfterSave"), flag(settings.openAfterSave));
    // Writes the file out now and brings status() up to date, which SaveWindowSettings checks
    // next.
    file.sync();
}

namespace {

// The file's bytes when it is a regular file within the size limit. Opened
// without waiting (a FIFO would wait for a writer) and checked as opened.
std::optional<QByteArray> SettingsFileBytes(const QString& path)
{
    const int fd = ::open(FileNameBytes(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxSettingsFileBytes) {
        // One byte more than the limit, so that a file that grew after fstat shows itself: if the
        // extra byte gets filled, size exceeds the limit and nothing is returned.
        QByteArray read(MaxSettingsFileBytes + 1, '\0');
        qint64 size = 0;
        for (ssize_t n = 0; size < read.size(); size += n) {
            n = ::read(fd, read.data() + size, size_t(read.size() - size));
            // An interrupted read counts as 0 bytes, so the loop's `size += n` changes nothing and
            // the read is repeated. The break below skips that addition, so a -1 never reaches
            // size.
            if (n < 0 && errno == EINTR)
                n = 0;
            else if (n <= 0)
                break;
        }
        if (size <= MaxSettingsFileBytes) {
            read.truncate(size);
            bytes = read;
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace

TWindowSettings LoadWindowSettings(const QString& path)
{
    const auto bytes = SettingsFileBytes(path);
    if (!bytes || bytes->isEmpty())
        return {};
    // Qt's reader reads only from a file of its own: a private copy.
    const QTemporaryDir copy;
    const QString copyPath = copy.filePath(QStringLiteral("korina.conf"));
    QFile file(copyPath);
    if (!copy.isValid() || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
        return {};
    // QFile buffers what it writes; closing brings the bytes into the file before QSettings opens
    // it by name.
    file.close();
    QSettings settings(copyPath, QSettings::IniFormat);
    return ReadWindowSettings(settings);
}

void SaveWindowSettings(const QString& path, const TWindowSettings& settings)
{
    const QTemporaryDir copy;
    if (!copy.isValid())
        return;
    const QString copyPath = copy.filePath(QStringLiteral("korina.conf"));
    {
        QSettings file(copyPath, QSettings::IniFormat);
        WriteWindowSettings(file, settings);
        // Leaving here keeps the previous settings file untouched, since nothing has gone to
        // `path` yet.
        if (file.status() != QSettings::NoError)
            return;
    }
    QFile written(copyPath);
    if (!written.open(QIODevice::ReadOnly))
        return;
    const std::string name = FileNameBytes(path);
    MakeFolders(FolderOfPath(name));
    try {
        WriteRegularFile(name, written.readAll().toStdString());
    } catch (...) {
        // Not a regular file, or not writable: left as it is.
    }
}

QString WindowSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korina/korina.conf");
}

// A saved place is kept when the middle of its top edge is on some screen, even if other parts
// hang outside. Otherwise the window is shrunk to the primary screen if need be and centred there:
// 800x600 saved at left 1900, with a single 1920x1080 screen at (0, 0), has its middle at x = 2300
// and is moved to (560, 240).
QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& screens, const QRect& primary)
{
    const QPoint titleMiddle(saved.left() + saved.width() / 2, saved.top());
    for (const QRect& screen : screens)
        if (screen.contains(titleMiddle))
            return saved;
    QRect placed(QPoint(0, 0), saved.size().boundedTo(primary.size()));
    placed.moveCenter(primary.center());
    return placed;
}

// Tries the owner's right, then its left, then settles for the screen's left edge, where it may
// cover the owner. On a screen 1920 wide, with an owner at left 100, width 1000 and a gap of 10, a
// width of 800 spans 1110 to 1910 and fits on the right; 900 would end at 2010 or start at -810,
// so it goes to 0.
QRect PlaceBeside(const QRect& owner, const QSize& size, const QRect& screen, int gap)
{
    QRect placed(QPoint(0, 0), size.boundedTo(screen.size()));
    // QRect's right() is the last column inside: the first one after it is
    // right() + 1.
    const int rightOf = owner.right() + 1 + gap;
    const int leftOf = owner.left() - gap - placed.width();
    if (rightOf + placed.width() <= screen.right() + 1)
        placed.moveLeft(rightOf);
    else if (leftOf >= screen.left())
        placed.moveLeft(leftOf);
    else
        placed.moveLeft(screen.left());
    // std::clamp needs its lower bound not above its upper one, which holds because the height was
    // bounded to the screen's. An owner at top 700 on a screen 1080 high puts a window 600 high at
    // 480.
    placed.moveTop(std::clamp(owner.top(), screen.top(), screen.bottom() + 1 - placed.height()));
    return placed;
}
