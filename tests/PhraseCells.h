// What a phrase's cell may hold, for the tests and the command line's fuzz
// target alike.
#pragma once

#include <string>

// A cell's bytes: double-byte characters of code page 932 and character
// references, at least one, nothing else (no byte of markup, no half-width
// character, no control).
inline bool IsFullWidthCell(const std::string& cell)
{
    size_t i = 0;
    while (i < cell.size()) {
        const auto lead = static_cast<unsigned char>(cell[i]);
        if (cell.compare(i, 2, "&#") == 0) {
            const size_t end = cell.find(';', i);
            if (end == std::string::npos || end == i + 2 ||
                cell.find_first_not_of("0123456789", i + 2) != end)
                return false;
            i = end + 1;
        } else if (((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) &&
                   i + 1 < cell.size() && static_cast<unsigned char>(cell[i + 1]) >= 0x40) {
            i += 2;
        } else {
            return false;
        }
    }
    return !cell.empty();
}
