#include "engine/ExifTag.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <cstdio>  // jpeglib.h needs size_t and FILE declared first

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include "engine/Exceptions.h"
#include "engine/Streams.h"

namespace {

constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerApp1 = 0xE1;
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

struct TExifBlock {
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool cut = false;  // the bytes ended inside the segments before the first scan
};

// The body of the first APP1 segment that starts with the Exif header, among
// the segments between the start marker and the first scan. Every step moves
// forward by at least one byte and stays inside the data; a segment that
// does not fit ends the search.
TExifBlock FindExifBlock(const uint8_t* data, size_t size)
{
    const TExifBlock cut{nullptr, 0, true};
    if (size < 2)
        return cut;
    if (data[0] != 0xFF || data[1] != kMarkerSoi)
        return {};
    size_t at = 2;
    for (;;) {
        if (size - at < 2)
            return cut;
        if (data[at] != 0xFF)
            return {};  // no marker where one must be
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == kMarkerSos || marker == kMarkerEoi)
            return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length follows
            at += 2;
            continue;
        }
        if (size - at < 4)
            return cut;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];  // its own two bytes included
        if (length < 2)
            return {};
        if (length > size - at - 2)
            return cut;
        const uint8_t* body = data + at + 4;
        const size_t bodySize = length - 2;
        if (marker == kMarkerApp1 && bodySize >= sizeof kExifHeader &&
            std::memcmp(body, kExifHeader, sizeof kExifHeader) == 0)
            return {body, bodySize, false};
        at += 2 + length;
    }
}

struct TExifDataUnref {
    void operator()(ExifData* exif) const { exif_data_unref(exif); }
};

TOrientation BlockOrientation(const TExifBlock& block)
{
    std::unique_ptr<ExifData, TExifDataUnref> exif(exif_data_new());
    if (!exif)
        return TOrientation::Stored;
    // Read the data as it is: the library's repairs would turn a tag of the
    // wrong type into a right one.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.get(), block.data, unsigned(block.size));
    // Only the main picture's tag: IFD1 describes the thumbnail.
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components != 1 || !entry->data ||
        entry->size < 2)
        return TOrientation::Stored;
    const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(exif.get()));
    return OrientationOf(int(value));
}

}  // namespace

TOrientation ReadExifOrientation(const uint8_t* data, size_t size)
{
    if (!data)
        return TOrientation::Stored;
    const TExifBlock block = FindExifBlock(data, size);
    return block.data ? BlockOrientation(block) : TOrientation::Stored;
}

void SaveExifSegments(j_decompress_ptr cinfo)
{
    // A segment is at most 65533 bytes: kept whole.
    jpeg_save_markers(cinfo, kMarkerApp1, 0xFFFF);
}

TOrientation SavedExifOrientation(const jpeg_decompress_struct* cinfo)
{
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next) {
        const size_t size = marker->data_length;
        if (marker->marker == kMarkerApp1 && size >= sizeof kExifHeader &&
            std::memcmp(marker->data, kExifHeader, sizeof kExifHeader) == 0)
            return BlockOrientation({marker->data, size, false});
    }
    return TOrientation::Stored;
}

TOrientation ReadExifOrientation(TStream& stream)
{
    // The Exif segment is as a rule the first or second of the file: read a
    // little first, and more only while the segments go on past what was read.
    const int64_t start = stream.Position();
    std::vector<uint8_t> head;
    TOrientation orientation = TOrientation::Stored;
    try {
        for (size_t want = 4096;; want = std::min(want * 4, kExifOrientationBytes)) {
            size_t got = head.size();
            head.resize(want);
            while (got < want) {
                const int32_t n = stream.Read(head.data() + got, int32_t(want - got));
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            head.resize(got);
            const TExifBlock block = FindExifBlock(head.data(), head.size());
            if (block.data)
                orientation = BlockOrientation(block);
            if (!block.cut || got < want || want == kExifOrientationBytes)
                break;
        }
    } catch (...) {
        stream.SetPosition(start);
        throw;
    }
    stream.SetPosition(start);
    return orientation;
}
