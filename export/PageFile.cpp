#include <QSaveFile>
#include <QString>
#include <cerrno>
#include <unistd.h>

#include "export/PageFile.h"
#include "platform/Exceptions.h"

// The page writer on its own: the command line saves pages without the
// export command's progress bar.

namespace {

bool WriteAll(QSaveFile& file, const std::string& text)
{
    return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

// Delayed write errors (a full disk found at write-back, a lost network
// file system) surface only here. File systems without fsync say EINVAL.
bool SyncToDisk(QSaveFile& file)
{
    return ::fsync(file.handle()) == 0 || errno == EINVAL;
}

}  // namespace

void WritePageFile(const std::string& fileName, const TTextArtPage& page)
{
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target only on commit, so a failure anywhere leaves the previous
    // file as it was; an uncommitted temporary is removed when `file` goes.
    // In a folder the user may not write to, an existing file that the user
    // may write is written in place instead, as a plain save would: there a
    // failure leaves what reached the file. An empty name would make it pick
    // a temporary elsewhere.
    if (fileName.empty())
        throw EFCreateError(fileName);
    QSaveFile file(QString::fromStdString(fileName));
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName);

    bool ok = WriteAll(file, page.Header);
    for (const std::string& line : page.Lines) {
        if (!ok)
            break;
        ok = WriteAll(file, line);
    }
    // commit() does not notice a failure of the final flush of its buffer
    // (a short write then ends up as the new file), nor an error that only
    // fsync reports, so both are checked here first.
    ok = ok && WriteAll(file, page.Footer) && file.flush() && SyncToDisk(file);
    if (!ok) {
        file.cancelWriting();
        throw EWriteError(fileName);
    }
    if (!file.commit())
        throw EWriteError(fileName);
}
