// The decoder's progress record: libjpeg's progress manager followed by the
// counters of the work done outside the library (writing the BMP).
#pragma once

#include <cstdint>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first

#include <jpeglib.h>

#include "engine/internal/JpegRecords.h"

struct TProgressRecord {
    jpeg_progress_mgr pub;
    int32_t extra_passes_done;
    int32_t extra_passes_total;
    int32_t last_percent;
};

// The progress of an object that our code drives is either null or one of
// these.
inline TProgressRecord* ProgressRecordOf(j_common_ptr cinfo)
{
    return Extension<TProgressRecord>(cinfo->progress);
}

inline TProgressRecord* ProgressRecordOf(j_decompress_ptr cinfo)
{
    return Extension<TProgressRecord>(cinfo->progress);
}
