#include "engine/internal/DecodeBounds.h"
#include "engine/IJGJpeg.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first

#include <jpeglib.h>

#include "engine/internal/BmpStreamWriter.h"

// The bounds a decode is checked against before it begins, apart from the
// component: the command line's row reader keeps the same ones without the
// component's progress bar and application.

namespace {

uint64_t RoundUp(uint64_t value, uint64_t multiple)
{
    return multiple > 1 ? (value + multiple - 1) / multiple * multiple : value;
}

}  // namespace

// While the file is written the library's whole-picture buffers and the BMP
// are alive together (the writer gives the store back as it writes; the
// check counts it whole); once the library is done the BMP and, for a
// picture the view cannot take over, the view's copy are.
uint64_t JpegDecodeMemoryNeeded(const jpeg_decompress_struct* cinfo, uint64_t fileRowBytes, uint64_t bmp)
{
    const uint64_t width = cinfo->output_width;
    const uint64_t height = cinfo->output_height;
    uint64_t library = fileRowBytes * height;  // the writer's picture store
    // A file of more than one scan (progressive, or one component per scan)
    // keeps every coefficient of the picture until its last scan.
    if (cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components) {
        for (int i = 0; i < cinfo->num_components; ++i) {
            const jpeg_component_info& c = cinfo->comp_info[i];
            library += RoundUp(c.width_in_blocks, uint64_t(c.h_samp_factor)) *
                       RoundUp(c.height_in_blocks, uint64_t(c.v_samp_factor)) * DCTSIZE2 * sizeof(JCOEF);
        }
    }
    // Two-pass colour quantisation keeps the whole decoded picture for its
    // second pass.
    if (cinfo->quantize_colors && cinfo->out_color_components == 3 && cinfo->two_pass_quantize &&
        cinfo->colormap == nullptr)
        library += width * uint64_t(cinfo->out_color_components) *
                   RoundUp(height, uint64_t(cinfo->max_v_samp_factor));
    // The view takes over a 24-bit BMP's own block; any other picture it
    // keeps as 32-bit pixels beside the BMP.
    const bool fullColour = BmpFullColourSpace(cinfo->out_color_space) && !cinfo->quantize_colors;
    const uint64_t view = fullColour ? 0 : width * height * 4;
    return std::max(library + bmp, bmp + view);
}

int JpegScansAllowed(uint64_t pixels, uint64_t pixelLimit)
{
    if (pixelLimit == 0 || pixels == 0)
        return kMaxJpegScans;
    // In 128 bits: 64 times a limit of 18 digits passes 64.
    const unsigned __int128 work = (unsigned __int128)kJpegScansAtThePixelLimit * pixelLimit;
    const unsigned __int128 scans = work / pixels;
    return scans < unsigned(kMaxJpegScans) ? std::max(1, int(scans)) : kMaxJpegScans;
}
