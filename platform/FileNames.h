// File names as the system has them: bytes, not text. A name the shell
// passes need not be valid UTF-8, and what the program opens or writes must
// be exactly those bytes; messages may show such a name lossily. Also the
// identity of a file (its device and inode), by which two paths are
// compared as files rather than as strings. Qt Core only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <sys/types.h>

// The name as text without losing a byte: valid UTF-8 is decoded as Qt
// decodes it, and each byte outside it becomes the lone surrogate
// U+DC00 + byte, which no valid name decodes to.
QString FileNameText(const std::string& bytes);
// The bytes FileNameText was given, for any bytes; a lone surrogate that
// it did not make is written as U+FFFD.
std::string FileNameBytes(const QString& name);

// The program's arguments, each through FileNameText (the program's name first).
QStringList ArgumentsText(int argc, const char* const* argv);

struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};
// The file the path names, its symbolic links followed; nothing when it
// does not exist or cannot be reached.
std::optional<TFileIdentity> FileIdentityOf(const std::string& path);

// The folder part of a path ("." for a bare name) and its last part.
std::string FolderOfPath(const std::string& path);
std::string LastPartOfPath(const std::string& path);

// Makes the folder and those above it that are missing (as mkdir -p);
// false when it is not there afterwards.
bool MakeFolders(const std::string& path);
