// The page writer: the window's save and the command line write pages
// through it. Its way for a folder that refuses new files, the existing page
// written in place so that it is still replaced whole or not at all, is
// declared here too, for the tests, which replace its system calls.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

#include "export/TextArtPage.h"

// Writes header, lines and footer to the file (name in UTF-8), replacing it
// atomically; in a folder that refuses new files, an existing writable file
// is written in place (WritePageInPlace).
// Raises EFCreateError or EWriteError (with the file name) on failure; the
// previous file is then as it was.
void WritePageFile(const std::string& fileName, const TTextArtPage& page);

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
};
TInPlaceCalls SystemInPlaceCalls();

// Writes the page over the existing regular file, keeping the file itself
// (its inode, owner and permissions). The new page's size is reserved on
// the file before any byte changes, so a full disk or a file size limit
// fails first; a write that fails after that puts the old bytes and length
// back. Raises EFCreateError when the file cannot be opened for reading
// and writing, EWriteError when the page could not be written; either way
// the file holds the old page, unless putting it back failed too.
void WritePageInPlace(const std::string& fileName, const TTextArtPage& page,
                      const TInPlaceCalls& calls = SystemInPlaceCalls());
