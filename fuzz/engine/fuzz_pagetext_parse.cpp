// libFuzzer target: arbitrary bytes as the web page's settings text, read
// as the page's engine reads it (ParsePageSettingsText). It either raises
// the engine's own Exception or gives settings whose every number, colour
// and flag is one its description takes again, with a frame that fits in
// the coordinates, and a glyph set the page builder reads or refuses.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzSetup.h"
#include "engine/Exceptions.h"
#include "engine/GlyphShapes.h"
#include "engine/PageOptions.h"

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TPageSettings settings;
    try {
        settings = ParsePageSettingsText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
        return 0;
    }
    Check(!FrameReachError(settings));
    // The glyph set as the page builder reads it: its own refusal, or at
    // most as many candidates as it takes.
    try {
        Check(GlyphSetCharacters(settings.glyphSet).size() <= size_t(GlyphSetLimits::MaxCharacters));
    } catch (const Exception&) {
    }
    for (const TPageOption& option : PageOptions()) {
        // Text is kept as code page 932 bytes or as typed, whose reading
        // back is not the typed text for bytes that are not UTF-8.
        if (option.form == TOptionForm::Phrase || option.form == TOptionForm::Cp932)
            continue;
        TPageSettings again;
        Check(!ReadPageOption(option, PageOptionValue(option, settings), again));
    }
    return 0;
}
