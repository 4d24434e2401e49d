// The program's own messages in the library's error manager: the BMP
// writer's refusals and the decoder's limit on scans. They sit in the error
// manager's add-on table, apart from the library's own numbering (which
// differs between libjpeg releases).
#pragma once

#include <cstdio>  // jpeglib.h needs size_t and FILE declared first

#include <jpeglib.h>

enum : int {
    JMSG_FIRST_ADDON_MESSAGE = 1000,
    JERR_BMP_OUTPUT_SPACE = JMSG_FIRST_ADDON_MESSAGE,  // "BMP output must be grayscale or RGB"
    JERR_BMP_MAP_ENTRIES,  // "Output file format cannot handle %d colormap entries"
    JERR_BMP_TOO_BIG,      // the file would pass the format's 4 GiB size field
    JERR_TOO_MANY_SCANS,   // a multi-scan JPEG past the decoder's limit
    JMSG_LAST_ADDON_MESSAGE = JERR_TOO_MANY_SCANS,
};

// Makes these messages known to the error manager's formatter.
void jpeg_add_program_messages(jpeg_error_mgr* err);
