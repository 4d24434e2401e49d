/*
 * Hands libjpeg's error manager a static table of message texts and the code range that selects
 * from it.
 */
#include "engine/internal/AddonMessages.h"

namespace {

// Texts stand in enum order, as the formatter subtracts the first code: 1002 picks entry 2.
const char* const kAddonMessages[] = {
    "BMP output must be grayscale or RGB",
    "Output file format cannot handle %d colormap entries",
    "BMP output cannot hold a picture of %d x %d pixels",
    "JPEG image has more than %d scans",
};
// Catches a missing or extra text, but not two swapped ones.
static_assert(sizeof(kAddonMessages) / sizeof(kAddonMessages[0]) ==
              JMSG_LAST_ADDON_MESSAGE - JMSG_FIRST_ADDON_MESSAGE + 1);

}  // namespace

void jpeg_add_program_messages(jpeg_error_mgr* err)
{
    err->addon_message_table = kAddonMessages;
    err->first_addon_message = JMSG_FIRST_ADDON_MESSAGE;
    err->last_addon_message = JMSG_LAST_ADDON_MESSAGE;
}
