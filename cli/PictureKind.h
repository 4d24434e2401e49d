// The kind of picture a file holds, read from its first bytes. The command
// line decides the decoder by it, so that a folder or an extension that
// names another kind misleads nothing; the window keeps its name rule.
#pragma once

#include <cstddef>
#include <string>

// The kind that the bytes begin with, as the extension the loaders take
// ("jpg", "png", "gif", "webp", "tiff", "bmp"); empty when they begin with
// none of these signatures, also when they are too few to tell.
std::string PictureKindOfBytes(const unsigned char* bytes, size_t size);

// The kind the command line loads the file as: the kind of its first
// bytes; for a file whose bytes begin with none (an empty file, a damaged
// one, an icon, a text) or that cannot be read, the kind its own extension
// names (lower case, "jpg" for every JPEG extension), so that its loader
// gives the message it always gave.
std::string PictureKindOfFile(const std::string& fileName);
