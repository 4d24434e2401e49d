// Writes the decoded picture into a stream as a Windows BMP file image:
// uncompressed, bottom-up, 24 bits per pixel for full colour, 8 bits per
// pixel with a 256-entry colour table for grey or colour-mapped output.
#pragma once

#include <cstdint>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first

#include <jpeglib.h>

#include "engine/internal/AddonMessages.h"  // the writer's messages

class TStream;

// The library's output order for a full-colour picture written by the writer:
// the file's own blue, green, red, so that rows are decoded straight into
// place. The writer sets it; before that a full-colour decode asks for RGB.
#ifndef JCS_EXTENSIONS
#error "the writer needs libjpeg-turbo's output orders (JCS_EXT_BGR)"
#endif
constexpr J_COLOR_SPACE kBmpFullColourSpace = JCS_EXT_BGR;

// Whether the library's output space is full colour as the writer takes it.
constexpr bool BmpFullColourSpace(J_COLOR_SPACE space)
{
    return space == JCS_RGB || space == kBmpFullColourSpace;
}

// The writer record. It lives in the decompression object's image pool and
// goes with it.
struct bmp_stream_writer {
    // Called once after jpeg_start_decompress, with output_stream set:
    // points row_buffer at the first row's place for full colour.
    void (*start_output)(j_decompress_ptr cinfo, bmp_stream_writer* writer);
    // Stores the row in row_buffer; call after each jpeg_read_scanlines
    // into row_buffer. rows_supplied is not used: every call stores one row.
    // For full colour row_buffer is the next row's place itself (in the
    // stream's file image or in the store), moved on by each call.
    void (*put_rows)(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION rows_supplied);
    // Writes the whole file image to output_stream from its current position.
    void (*finish_output)(j_decompress_ptr cinfo, bmp_stream_writer* writer);

    JSAMPARRAY row_buffer;         // one row, file_row_bytes samples
    JDIMENSION row_buffer_height;  // always 1
    jvirt_sarray_ptr image_store;  // the whole picture in BMP row format, top row first
    JDIMENSION row_bytes;          // output_width * output_components
    JDIMENSION file_row_bytes;     // row_bytes rounded up to a multiple of 4
    int32_t pad_bytes;             // file_row_bytes - row_bytes
    JDIMENSION next_row;           // the image_store row the next put_rows fills
    TStream* output_stream;        // set by the caller; not owned

    // The rows of the file image in a memory stream, bottom row first, where
    // full colour is decoded straight into place (set by start_output); none
    // when the rows go through image_store.
    JSAMPLE* file_rows;

    // Told of each row as put_rows stores it, top row first: its number and
    // its bytes in the store, in the file's row format. None by default. The
    // row stays where it is, unchanged, until finish_output starts or the
    // object is destroyed. Set by the caller; must not raise.
    void (*row_stored)(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION row,
                       const JSAMPLE* data);

    // Where full-colour row k (top row first) is to be decoded instead of
    // its place in the file image: file_row_bytes of the caller's own, or
    // none for the file's place. A row decoded there is not in the file,
    // whose bytes for it stay as they were. None by default; set by the
    // caller before start_output; must not raise.
    JSAMPLE* (*row_place)(j_decompress_ptr cinfo, bmp_stream_writer* writer, JDIMENSION row);
};

// Creates the writer after jpeg_read_header and after every output parameter
// and the progress record are set, before jpeg_start_decompress. Computes the
// output dimensions and turns a full-colour RGB output into
// kBmpFullColourSpace. With a progress record (a TProgressRecord) it counts
// one extra pass.
// Call it and the writer's operations under JpegGuard: the object's
// client_data must be a TJpegCallState.
bmp_stream_writer* jinit_bmp_stream_writer(j_decompress_ptr cinfo);

// The size of the file image the writer writes: headers, colour table and
// rows. Known as soon as the writer exists.
uint64_t bmp_stream_writer_file_size(j_decompress_ptr cinfo, const bmp_stream_writer* writer);

// The same from the library's output dimensions alone (after
// jpeg_calc_output_dimensions), for a decode that writes no file but must
// refuse what the writer refuses.
uint64_t bmp_stream_file_size(j_decompress_ptr cinfo);
