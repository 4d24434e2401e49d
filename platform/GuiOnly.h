// Included first by every header of ours that needs Qt's GUI libraries.
// The code of the korina executable (the command line and what it links) is
// built with KORINA_CORE_ONLY, with Qt's core library alone: a GUI header
// there stops the build here, rather than pulling the GUI libraries into a
// program that runs without a display.
#pragma once

#ifdef KORINA_CORE_ONLY
#error \
    "a header that needs Qt's GUI libraries, included in code built with Qt's core library only (KORINA_CORE_ONLY)"
#endif
