// The page writer: the window's save and the command line write pages
// through it, and the window's settings file takes its way of replacing a
// file. A name that is not a regular file (a device, a FIFO) is written
// into, as a shell's `>` would, and never replaced; a symbolic link is
// followed and its target replaced. Its way for a folder that refuses new
// files, the existing page written in place, is declared here too, for the
// tests, which replace its system calls.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

#include "engine/TextArtPage.h"

// Points in a replacement where a test may stop the process, as a kill
// would.
struct TReplaceHooks {
    // Once the new file has its temporary name and before it is renamed
    // over the old one: the only moment a name of ours is left behind.
    std::function<void()> linked;
    // Writes as on a file system without O_TMPFILE: the replacement has
    // its temporary name from the start.
    bool namedTemporary = false;
};

// Writes header, lines and footer to the file (its name as bytes),
// replacing a regular file atomically: the new file has no name while it
// is written (O_TMPFILE), so a failure or a kill leaves the old file as it
// was. A missing file is linked straight under its name. An existing one
// is linked under the temporary name TemporaryNameOf and renamed over it;
// one left there by a killed writer is removed by the next write of the
// page. In a folder that refuses new files, an existing writable file is
// written in place (WritePageInPlace). A name that is not a regular file
// (a device, a FIFO, /dev/stdout) is written into and not replaced.
// Raises EFCreateError or EWriteError (with the file name) on failure; a
// regular file is then as it was.
void WritePageFile(const std::string& fileName, const TTextArtPage& page, const TReplaceHooks& hooks = {});

// Replaces the regular file (or makes a missing one) with the bytes, as
// WritePageFile does; a name that is there but not a regular file (nor a
// link to one) is neither replaced nor written: EFCreateError. So is a
// folder that refuses new files.
void WriteRegularFile(const std::string& fileName, const std::string& bytes, const TReplaceHooks& hooks = {});

// The name under which the replacement of the file at `path` (a link's
// target already followed) waits for its rename: beside it, hidden, its
// own name's first 200 bytes followed by ".korina-part". A file of that
// name is taken for a killed writer's and removed only when it is a
// regular file with one link that no live writer holds: every writer
// holds an exclusive flock on its replacement from before it has a name
// until it has been renamed, and the kernel lets the lock go with the
// process, however it ends.
std::string TemporaryNameOf(const std::string& path);

// True for the errors with which a folder refuses a new file although its
// files may be writable: no write permission (EACCES) and an immutable
// folder (EPERM).
bool FolderRefusesNewFiles(int error);

// The system calls of a write in place.
struct TInPlaceCalls {
    // pwrite(2): the bytes written, or -1 with errno.
    std::function<ssize_t(int fd, const void* data, size_t size, off_t offset)> write;
    // posix_fallocate(3): 0, or the error.
    std::function<int(int fd, off_t offset, off_t length)> reserve;
    // Called when another writer holds the page's lock, before this one
    // waits for it.
    std::function<void()> waiting;
};
TInPlaceCalls SystemInPlaceCalls();

// Writes the page over the existing regular file, keeping the file itself
// (its inode, owner and permissions). A second writer of the same page
// waits for the first (an exclusive flock on the page, taken before the
// old page is read), so each writes its page whole, the last one last.
// The new page's size is reserved on the file before any byte changes, so
// a full disk or a file size limit fails first; a write that fails after
// that puts the old bytes and length back. Raises EFCreateError when the
// file cannot be opened for reading and writing, EWriteError when the page
// could not be written; either way the file holds the old page, unless
// putting it back failed too. A kill during the write leaves the page part
// new and part old (or zeros up to the new size): the file is the only
// copy, which is why this way is taken only where no new file can be made.
void WritePageInPlace(const std::string& fileName, const TTextArtPage& page,
                      const TInPlaceCalls& calls = SystemInPlaceCalls());
