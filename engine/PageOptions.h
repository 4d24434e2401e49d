// The readers of the page's settings' one description (PageOptionTable in
// engine/PageSettings.h): a value as typed read into a TPageSettings and
// checked, the help and error texts with their numbers, the web page's
// settings as text, and the table as JSON for the web page's controls. The
// command line, the window and the web page's engine all read a setting
// through here, so each reads it alike.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/PageSettings.h"

// Every row of PageOptionTable.
std::span<const TPageOption> PageOptions();

// The row of a key ("n", "maxBytes"); raises Exception for an unknown key.
const TPageOption& PageOption(std::string_view key);

// Reads `typed` (UTF-8, as the user typed it; for a flag "0" or "1") into
// its member of `settings`. Nothing changes and the row's error text comes
// back (its {…} filled in) when the value is not one the setting takes.
std::optional<std::string> ReadPageOption(const TPageOption& option, std::string_view typed,
                                          TPageSettings& settings);

// The setting's value in `settings` as it would be typed (UTF-8): "32",
// "48,24", "#FFFFFF", "●", "1".
std::string PageOptionValue(const TPageOption& option, const TPageSettings& settings);

// A number's value in `settings` (Whole, Bytes; a flag's 0 or 1; a point's
// X), as the settings hold it, not in the controls' unit.
int64_t PageOptionNumber(const TPageOption& option, const TPageSettings& settings);

// The row's help text with its numbers and its start value.
std::string PageOptionHelp(const TPageOption& option);

// A frame whose far edge (X or Y + N × K) is past the largest coordinate
// cannot be read: the error text of --at; nothing for a frame that fits.
std::optional<std::string> FrameReachError(const TPageSettings& settings);

// The web page's settings: one line "key=value" per setting, each value
// percent-encoded UTF-8 (the page's encodeURIComponent), read as the table
// says; a setting not given keeps its start value. Raises Exception for an
// unknown key, a bad value, or a frame past the largest coordinate.
TPageSettings ParsePageSettingsText(std::string_view text);

// The table for the web page's controls, as JSON: an array of
// {"key", "control", "caption", "form", "least", "most", "unit", "start"},
// start as typed (a string).
std::string PageOptionsJson();
