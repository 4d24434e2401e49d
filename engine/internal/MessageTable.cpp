#include "engine/internal/MessageTable.h"

#include <cstdio>  // jpeglib.h needs size_t and FILE declared first
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

extern "C" {
// Exported by every libjpeg with the version 6 interface; the error
// manager's default jpeg_message_table points to it.
extern const char* const jpeg_std_message_table[];
}

namespace {

struct Table {
    std::vector<std::string> texts;
    std::vector<const char*> pointers;

    Table()
    {
        // Derived from the library's table at run time, so its texts and
        // numbering stay those of the libjpeg release we run against.
        texts.reserve(JMSG_LASTMSGCODE);
        for (int code = 0; code < JMSG_LASTMSGCODE; ++code) {
            const char* text = jpeg_std_message_table[code];
            if (!text) {
                pointers.push_back(nullptr);
                continue;
            }
            std::string s;
            for (const char* c = text; *c; ++c) {
                if (c[0] == '0' && c[1] == 'x' && c[2] == '%') {
                    s += '$';
                    ++c;
                } else {
                    s += *c;
                }
            }
            texts.push_back(std::move(s));
            pointers.push_back(nullptr);
        }
        // Pointers only once the strings no longer move.
        size_t next = 0;
        for (int code = 0; code < JMSG_LASTMSGCODE; ++code)
            if (jpeg_std_message_table[code])
                pointers[size_t(code)] = texts[next++].c_str();
        pointers.push_back(nullptr);
    }
};

}  // namespace

const char* const* ProgramMessageTable()
{
    static const Table table;
    return table.pointers.data();
}
