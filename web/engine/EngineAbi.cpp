// The C functions the page's worker (web/worker.js) calls: one engine
// (web/engine/WebEngine.h) held here, and each answer a result that the
// worker owns: it reads the result's parts and then releases it
// (KorinaRelease). Nothing handed out is valid only "until the next call".
#include <emscripten.h>
#include <emscripten/heap.h>

#include <cstdint>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ErrorText.h"
#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"
#include "engine/PageOptions.h"
#include "engine/ViewMapping.h"
#include "web/engine/GlyphInkTable.h"
#include "web/engine/WebEngine.h"

// Progress of a decode, to the page: position out of total. (JavaScript,
// which clang-format would take apart.)
// clang-format off
EM_JS(void, KorinaReportProgress, (int position, int total), {
    if (typeof korinaProgress === "function")
        korinaProgress(position, total);
});
// clang-format on

namespace {

// 見た目の色 takes the inks of glyphs the browsers were not measured for
// from the table made from the desktop's outlines.
[[maybe_unused]] const bool glyphInksInstalled = (InstallWebGlyphInk(), true);

TWebEngine& Engine()
{
    static TWebEngine engine([](int32_t position, int32_t total) { KorinaReportProgress(position, total); });
    return engine;
}

// wasm32 has at most 4 GiB; the memory guard asks the system, which a
// browser does not answer, so the room is what is left of that.
void SetRoom()
{
    const uint64_t used = uint64_t(emscripten_get_heap_size());
    const uint64_t most = uint64_t(emscripten_get_heap_max());
    MemoryGuard::SetAvailableOverride(most > used ? most - used : 0);
}

}  // namespace

// One answer: its status (0 failed, the messages say why; 1 done; 2 the
// browser decodes the picture), a few numbers and the parts named below.
struct TKorinaResult {
    int32_t status = 0;
    int32_t values[4] = {};
    std::string messages;  // one per line, in the window's words
    TWebPage page;
    TWebView view;
    uint8_t* room = nullptr;  // where the browser's pixels go
    uint32_t roomSize = 0;
};

namespace {

// The parts of a result, as worker.js numbers them.
namespace Part {
enum : int32_t {
    Messages = 0,
    PageBytes = 1,
    CellColours = 2,
    CellCharacters = 3,
    RunDigits = 4,
    SizeText = 5,
    ClipboardText = 6,
    ViewPixels = 7,
    PixelRoom = 8,
};
}  // namespace Part

void Message(TKorinaResult& result, const std::string& text)
{
    result.messages += text;
    result.messages += '\n';
}

// Runs `work` into a new result; what it raises becomes the result's
// message, as the window's report shows it.
template <typename TWork>
TKorinaResult* Answer(TWork work)
{
    auto* result = new (std::nothrow) TKorinaResult;
    if (!result)
        return nullptr;
    try {
        SetRoom();
        work(*result);
    } catch (...) {
        result->status = 0;
        Message(*result, ReportText(MessageOf(std::current_exception())));
    }
    return result;
}

}  // namespace

extern "C" {

// Loads a JPEG, BMP, PNG or WebP file's bytes, the kind told by its name;
// status 2: a kind the browser decodes, whose pixels come through
// KorinaBrowserPixels. Values: the picture's width and height.
EMSCRIPTEN_KEEPALIVE TKorinaResult* KorinaLoad(const uint8_t* data, uint32_t size, const char* name)
{
    return Answer([&](TKorinaResult& r) {
        const TWebEngine::TLoad load = Engine().Load(data, size, name);
        for (const std::string& text : load.messages)
            Message(r, text);
        r.status = load.status == TWebEngine::TLoadStatus::Loaded           ? 1
                   : load.status == TWebEngine::TLoadStatus::BrowserDecodes ? 2
                                                                            : 0;
        r.values[0] = Engine().Width();
        r.values[1] = Engine().Height();
    });
}

// Takes glyph-maps.js's ink maps (web/engine/GlyphInkTable.h), copied;
// 1 when they were in their form.
EMSCRIPTEN_KEEPALIVE int32_t KorinaGlyphMaps(const uint8_t* data, uint32_t size)
{
    return SetMoreGlyphInkMaps(data, size) ? 1 : 0;
}

// Room for a picture the browser decoded (part PixelRoom): red, green,
// blue, opacity, not premultiplied, rows top-down; KorinaTakeBrowserPixels
// then makes it the picture.
EMSCRIPTEN_KEEPALIVE TKorinaResult* KorinaBrowserPixels(int32_t width, int32_t height)
{
    return Answer([&](TKorinaResult& r) {
        r.room = Engine().BrowserPixels(width, height);
        r.roomSize = uint32_t(size_t(width) * size_t(height) * 4);
        r.status = 1;
    });
}

EMSCRIPTEN_KEEPALIVE TKorinaResult* KorinaTakeBrowserPixels()
{
    return Answer([&](TKorinaResult& r) {
        Engine().TakeBrowserPixels();
        r.status = 1;
        r.values[0] = Engine().Width();
        r.values[1] = Engine().Height();
    });
}

// The picture as the page's view draws it (part ViewPixels, red, green,
// blue, opacity), at most `longest` pixels on its longer side. Values: its
// width and height, then the picture's.
EMSCRIPTEN_KEEPALIVE TKorinaResult* KorinaView(int32_t longest)
{
    return Answer([&](TKorinaResult& r) {
        r.view = Engine().View(longest);
        r.status = 1;
        r.values[0] = r.view.width;
        r.values[1] = r.view.height;
        r.values[2] = Engine().Width();
        r.values[3] = Engine().Height();
    });
}

// The frame 全体 gives for n cells. Values: K, x0, y0.
EMSCRIPTEN_KEEPALIVE TKorinaResult* KorinaWholeFrame(int32_t n)
{
    return Answer([&](TKorinaResult& r) {
        const TCellFrame f = Engine().WholeFrame(n);
        r.status = 1;
        r.values[0] = f.K;
        r.values[1] = f.X0;
        r.values[2] = f.Y0;
    });
}

// Builds the page of the settings (ParsePageSettingsText:
// engine/PageOptions.h): its
// bytes, its cells' colours and characters, its runs' places, its size
// text, and with `clipboard` its text for the clipboard. Values: N.
EMSCRIPTEN_KEEPALIVE TKorinaResult* KorinaBuildPage(const char* settingsText, int32_t clipboard)
{
    return Answer([&](TKorinaResult& r) {
        r.page = Engine().BuildPage(ParsePageSettingsText(settingsText), clipboard != 0);
        r.status = 1;
        r.values[0] = r.page.n;
    });
}

// The window's words for what the worker meets outside the engine, one a
// line: memory the browser refuses, a picture the browser cannot decode.
EMSCRIPTEN_KEEPALIVE TKorinaResult* KorinaTexts()
{
    return Answer([&](TKorinaResult& r) {
        Message(r, ReportText(MessageOf(std::make_exception_ptr(EOutOfMemory()))));
        Message(r, ReportText(MessageOf(std::make_exception_ptr(EInvalidGraphic::InvalidBitmap()))));
        r.status = 1;
    });
}

// Every page setting's description for the page's controls: their ranges,
// units and start values (PageOptionsJson: engine/PageOptions.h). A
// constant, made once.
EMSCRIPTEN_KEEPALIVE const char* KorinaPageOptions()
{
    static const std::string json = PageOptionsJson();
    return json.c_str();
}

// The view mapping (engine/ViewMapping.h) of one value at the zoom, for the
// page's tests, which hold the page's own to it: way 0 where picture
// position v begins in the view's content, 1 the picture pixel under
// content position v, 2 a move of v view pixels in picture pixels.
EMSCRIPTEN_KEEPALIVE int32_t KorinaViewMapping(double zoom, int32_t v, int32_t way)
{
    const TViewMapping mapping{0, 0, zoom};
    try {
        return way == 0 ? mapping.Content(v) : way == 1 ? mapping.PictureAt(v) : mapping.PictureLength(v);
    } catch (...) {
        return INT32_MIN;
    }
}

// The view's zoom levels, smallest first (0 past the last), and the next
// level below or above a zoom, for the same tests.
EMSCRIPTEN_KEEPALIVE double KorinaZoomLevel(int32_t i)
{
    return i >= 0 && size_t(i) < std::size(ZoomLevels) ? ZoomLevels[i] : 0;
}

EMSCRIPTEN_KEEPALIVE double KorinaNextZoomLevel(double zoom, int32_t larger)
{
    return NextZoomLevel(zoom, larger != 0);
}

EMSCRIPTEN_KEEPALIVE int32_t KorinaStatus(const TKorinaResult* r)
{
    return r->status;
}

EMSCRIPTEN_KEEPALIVE int32_t KorinaValue(const TKorinaResult* r, int32_t i)
{
    return i >= 0 && i < 4 ? r->values[i] : 0;
}

// Where a part of the result lies, and its size in bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* KorinaPart(const TKorinaResult* r, int32_t part)
{
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
    switch (part) {
        case Part::Messages:
            return bytes(r->messages);
        case Part::PageBytes:
            return bytes(r->page.bytes);
        case Part::CellColours:
            return r->page.colours.data();
        case Part::CellCharacters:
            return bytes(r->page.characters);
        case Part::RunDigits:
            return reinterpret_cast<const uint8_t*>(r->page.runDigits.data());
        case Part::SizeText:
            return bytes(r->page.sizeText);
        case Part::ClipboardText:
            return bytes(r->page.clipboard);
        case Part::ViewPixels:
            return r->view.rgba;
        case Part::PixelRoom:
            return r->room;
        default:
            return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE uint32_t KorinaPartSize(const TKorinaResult* r, int32_t part)
{
    switch (part) {
        case Part::Messages:
            return uint32_t(r->messages.size());
        case Part::PageBytes:
            return uint32_t(r->page.bytes.size());
        case Part::CellColours:
            return uint32_t(r->page.colours.size());
        case Part::CellCharacters:
            return uint32_t(r->page.characters.size());
        case Part::RunDigits:
            return uint32_t(r->page.runDigits.size() * sizeof(uint32_t));
        case Part::SizeText:
            return uint32_t(r->page.sizeText.size());
        case Part::ClipboardText:
            return uint32_t(r->page.clipboard.size());
        case Part::ViewPixels:
            return uint32_t(size_t(r->view.width) * size_t(r->view.height) * 4);
        case Part::PixelRoom:
            return r->roomSize;
        default:
            return 0;
    }
}

EMSCRIPTEN_KEEPALIVE void KorinaRelease(TKorinaResult* r)
{
    delete r;
}

}  // extern "C"
