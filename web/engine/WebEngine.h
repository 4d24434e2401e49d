// The web page's engine as one object: the picture it holds (one at a time,
// as the window's image view holds one; a load that fails leaves it as it
// was), and what the page asks of it: a load, the view, a page with what
// the page shows of it, the frame of 全体. Every answer is a value the
// caller owns. Free of emscripten: web/engine/EngineAbi.cpp is the C
// functions the page's worker calls, around one instance of this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/CellAverage.h"
#include "engine/TextArtPage.h"
#include "web/engine/JpegPicture.h"
#include "engine/PageSettings.h"
#include "web/engine/WebPicture.h"

// A page as the web page uses it.
struct TWebPage {
    std::string bytes;  // the file, code page 932, as `korina export` writes it
    int32_t n = 0;
    // Each cell's colour as the page holds it: red, green, blue, opacity
    // (255), row by row, n x n.
    std::vector<uint8_t> colours;
    // The cells' characters as a browser shows them, UTF-8, each followed
    // by a zero byte: cell k holds the (k mod count)-th.
    std::string characters;
    // Where each run's six digits RRGGBB lie in the bytes, in page order.
    std::vector<uint32_t> runDigits;
    // What the window shows beside its preview: "12,345 バイト", and under a
    // size limit the colour difference it cost.
    std::string sizeText;
    std::string clipboard;  // the text for the clipboard, when asked for
};

class TWebEngine {
public:
    explicit TWebEngine(TWebProgress progress = {});

    enum class TLoadStatus { Failed, Loaded, BrowserDecodes };
    struct TLoad {
        TLoadStatus status = TLoadStatus::Failed;
        std::vector<std::string> messages;  // of the load, in the window's words
    };
    // Loads a file's bytes, its kind told by its name as the window's load
    // command tells it. BrowserDecodes: a kind the browser decodes (GIF, an
    // animated WebP), whose pixels come through BrowserPixels. Raises for a
    // file the engine refuses (its message is the window's); the picture
    // then stays.
    TLoad Load(const uint8_t* data, uint32_t size, const std::string& name);

    // Room for a width x height picture the browser decoded: red, green,
    // blue, opacity (not premultiplied), rows top-down, which the caller
    // writes there before TakeBrowserPixels makes it the picture. Raises
    // past the pixel limit or without the memory.
    uint8_t* BrowserPixels(int32_t width, int32_t height);
    void TakeBrowserPixels();

    // The picture's sides; 0 without one.
    int32_t Width() const { return picture_ ? picture_->width : 0; }
    int32_t Height() const { return picture_ ? picture_->height : 0; }
    TWebView View(int32_t longest) const;

    // The page of the settings over the picture; without a picture over the
    // window's empty view, a white 256 x 256 area.
    TWebPage BuildPage(const TPageSettings& settings, bool clipboard) const;
    // The frame 全体 gives for n cells: over the picture, or over the empty
    // view's area.
    TCellFrame WholeFrame(int32_t n) const;

    // The empty view's side.
    static constexpr int32_t EmptySide = 256;

private:
    TWebProgress progress_;
    std::shared_ptr<const TWebPicture> picture_;
    TWebPicture incoming_;  // the browser's pixels on their way
    // The picture's file when it is an animation of several frames, whose
    // frames アニメーション composes; null otherwise. Taken with the
    // picture: incomingAnimation_ waits for the browser's pixels of a GIF.
    std::shared_ptr<const std::string> animation_;
    std::shared_ptr<const std::string> incomingAnimation_;
};
