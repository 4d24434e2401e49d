#include "engine/OutputSettings.h"

#include <cstdio>  // jpeglib.h needs size_t and FILE declared first
#include <iterator>

#include <jpeglib.h>

#include "engine/IJGJpeg.h"  // its error and messages

// Kept apart from the component, so that a decode that needs only these
// settings does not bring the component's progress bar along.

namespace {

// The dither order runs opposite to the library's numbering: a table, not a cast.
constexpr J_DCT_METHOD kDctMethods[] = {JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT};
constexpr J_DITHER_MODE kDitherModes[] = {JDITHER_FS, JDITHER_ORDERED, JDITHER_NONE};

}  // namespace

void ApplyOutputSettings(j_decompress_ptr cinfo, const TJpegOutputSettings& settings)
{
    if (settings.grayscale) {
        cinfo->out_color_space = JCS_GRAYSCALE;
        cinfo->quantize_colors = TRUE;
    }
    if (settings.color256) {
        cinfo->desired_number_of_colors = 256;
        if (settings.dct >= std::size(kDctMethods))
            throw EIJGJpegError(IJGJpegMessages::BadDct);
        cinfo->dct_method = kDctMethods[settings.dct];
        if (settings.dither >= std::size(kDitherModes))
            throw EIJGJpegError(IJGJpegMessages::BadDither);
        cinfo->dither_mode = kDitherModes[settings.dither];
        cinfo->quantize_colors = TRUE;
    }
}

TJpegOutputSettings WindowOutputSettings()
{
    TJpegOutputSettings settings;
    settings.dither = dithNone;
    return settings;
}
