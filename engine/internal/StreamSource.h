// A libjpeg data source that reads the compressed bytes from a stream.
#pragma once

#include <cstdio>  // jpeglib.h needs size_t and FILE declared first

#include <jpeglib.h>

class TStream;

// The source record. The library sees pub; the rest is ours.
struct stream_source_mgr {
    jpeg_source_mgr pub;
    TStream* stream;          // not owned, never seeked or closed here
    JOCTET* buffer;           // kStreamSourceBufferSize bytes
    boolean start_of_stream;  // no refill yet since init_source
};

inline constexpr int kStreamSourceBufferSize = 4096;

// Installs the source on a created decompression object, before
// jpeg_read_header. The record and its buffer come from the permanent pool
// the first time and are reused by later installs on the same object. The
// stream is read from its current position on; position it first.
// Call under JpegGuard: the object's client_data must be a TJpegCallState.
void jpeg_stream_src(j_decompress_ptr cinfo, TStream* stream);
