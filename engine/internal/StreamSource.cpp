#include "engine/internal/StreamSource.h"

#include <jerror.h>

#include "engine/internal/JpegGuard.h"
#include "engine/internal/JpegRecords.h"
#include "engine/Streams.h"

namespace {

stream_source_mgr* SourceOf(j_decompress_ptr cinfo)
{
    return Extension<stream_source_mgr>(cinfo->src);
}

void init_source(j_decompress_ptr cinfo)
{
    SourceOf(cinfo)->start_of_stream = TRUE;
}

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    stream_source_mgr* src = SourceOf(cinfo);
    int32_t n =
        JpegCallOrJumpBack(cinfo, [src] { return src->stream->Read(src->buffer, kStreamSourceBufferSize); });
    if (n <= 0) {
        // A stream with no data at all is an error; one that ends early gets
        // an end-of-image marker, so the library finishes the picture with
        // what it has. The warning is repeated for every further request.
        if (src->start_of_stream)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = size_t(n);
    src->start_of_stream = FALSE;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long num_bytes)
{
    if (num_bytes <= 0)
        return;
    stream_source_mgr* src = SourceOf(cinfo);
    // Past the end of the stream this consumes inserted markers, two bytes
    // each; fill_input_buffer never suspends.
    while (num_bytes > long(src->pub.bytes_in_buffer)) {
        num_bytes -= long(src->pub.bytes_in_buffer);
        fill_input_buffer(cinfo);
    }
    src->pub.next_input_byte += num_bytes;
    src->pub.bytes_in_buffer -= size_t(num_bytes);
}

void term_source(j_decompress_ptr)
{
    // Unread bytes stay unread; the stream belongs to the caller.
}

}  // namespace

void jpeg_stream_src(j_decompress_ptr cinfo, TStream* stream)
{
    // A source of another kind (not ours) is replaced, never reused.
    if (cinfo->src == nullptr || cinfo->src->init_source != init_source) {
        auto* src = AllocSmall<stream_source_mgr>(cinfo, JPOOL_PERMANENT);
        src->buffer = AllocSmall<JOCTET>(cinfo, JPOOL_PERMANENT, kStreamSourceBufferSize);
        cinfo->src = &src->pub;
    }
    stream_source_mgr* src = SourceOf(cinfo);
    src->pub.init_source = init_source;
    src->pub.fill_input_buffer = fill_input_buffer;
    src->pub.skip_input_data = skip_input_data;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = term_source;
    src->stream = stream;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}
