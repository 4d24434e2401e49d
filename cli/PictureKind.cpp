/*
 * Compares a file's first twelve bytes with known signatures and falls back on the extension in
 * its name when none matches.
 */
#include "cli/PictureKind.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "engine/JpegNames.h"

namespace {

bool StartsWith(const unsigned char* bytes, size_t size, size_t at, const char* signature, size_t length)
{
    // The length test comes first, so memcmp never reads past the bytes given.
    return size >= at + length && std::memcmp(bytes + at, signature, length) == 0;
}

}  // namespace

std::string PictureKindOfBytes(const unsigned char* bytes, size_t size)
{
    if (StartsWith(bytes, size, 0, "\xFF\xD8\xFF", 3))
        return "jpg";
    if (StartsWith(bytes, size, 0, "\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (StartsWith(bytes, size, 0, "GIF87a", 6) || StartsWith(bytes, size, 0, "GIF89a", 6))
        return "gif";
    // RIFF also holds WAV and AVI, so the name at offset 8 decides; its end makes twelve the most
    // bytes needed.
    if (StartsWith(bytes, size, 0, "RIFF", 4) && StartsWith(bytes, size, 8, "WEBP", 4))
        return "webp";
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    if (StartsWith(bytes, size, 0, "II*\0", 4) || StartsWith(bytes, size, 0, "MM\0*", 4) ||
        StartsWith(bytes, size, 0, "II+\0", 4) || StartsWith(bytes, size, 0, "MM\0+", 4))
        return "tiff";
    if (StartsWith(bytes, size, 0, "BM", 2))
        return "bmp";
    return {};
}

std::string PictureKindOfFile(const std::string& fileName)
{
    unsigned char bytes[12] = {};
    size_t size = 0;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // One read may give fewer bytes than asked, so it repeats until twelve are in, the file
        // ends or an error other than EINTR comes.
        while (size < sizeof bytes) {
            const ssize_t n = ::read(fd, bytes + size, sizeof bytes - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            size += size_t(n);
        }
        ::close(fd);
    }
    // A file that did not open has size 0 here and matches nothing.
    std::string kind = PictureKindOfBytes(bytes, size);
    if (kind.empty())
        kind = HasJpegExtension(fileName) ? "jpg" : LowerExtension(fileName);
    return kind;
}
