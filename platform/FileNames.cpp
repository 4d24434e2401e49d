/*
 * Carries file names between the system's bytes and QString without loss, and works on paths as
 * bytes for the file system calls. Decoding takes one valid UTF-8 sequence at a time and turns a
 * byte that starts none into a lone low surrogate; encoding recognises those surrogates and writes
 * the bytes back. The round trip needs both functions to use the same base, and ValidSequence to
 * refuse what would be encoded differently.
 */
#include "platform/FileNames.h"

#include <cerrno>
#include <sys/stat.h>

#include "engine/Utf8.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + a byte from 0x80 to 0xFF

// The code point of a complete, shortest-form UTF-8 sequence at p, or
// nothing (a surrogate or a value past U+10FFFF counts as invalid).
std::optional<char32_t> ValidSequence(const std::string& bytes, size_t at, size_t length)
{
    if (length < 2 || at + length > bytes.size())
        return std::nullopt;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(bytes[at + i]) & 0xC0) != 0x80)
            return std::nullopt;
    const char32_t cp = DecodeUtf8(bytes.data() + at, length);
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the length. The bytes C0 AF decode to 0x2F, below the 0x80 that two
    // bytes must reach; accepted, they would come back as the single byte 2F.
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return cp;
}

}  // namespace

QString FileNameText(const std::string& bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            text += QChar(char16_t(lead));
            ++at;
            continue;
        }
        const size_t length = Utf8SequenceLength(lead);
        if (const auto cp = ValidSequence(bytes, at, length)) {
            const char32_t one[] = {*cp};
            text += QString::fromUcs4(one, 1);
            at += length;
        } else {
            text += QChar(char16_t(kEscapeBase + lead));
            ++at;
        }
    }
    return text;
}

std::string FileNameBytes(const QString& name)
{
    std::string bytes;
    bytes.reserve(size_t(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // Pairs are tested first, because the low half of a real character can lie in the escape
        // range: U+10080 is D800 DC80, and its DC80 must not become the byte 80.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += char(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QStringList ArgumentsText(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << FileNameText(argv[i]);
    return arguments;
}

std::optional<TFileIdentity> FileIdentityOf(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{st.st_dev, st.st_ino};
}

std::string FolderOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // Drops the whole run of slashes: "a//b" gives "a". When nothing but slashes precedes the last
    // part, as in "/x", the folder is the root.
    const size_t end = path.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string LastPartOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MakeFolders(const std::string& path)
{
    // The search starts at 1 so that a leading slash stays with the first folder: "/a/b" makes
    // "/a", then "/a/b".
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    // EEXIST is also reported for a plain file of that name, so only this check tells whether a
    // folder is there.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
