// The engine of the web page: the desktop's own code for loading a picture
// and building its page, behind a few C functions that the page's worker
// (web/worker.js) calls. One picture at a time lives here, as the window's
// image view holds one; a load that fails leaves it as it was.
#include <emscripten.h>
#include <emscripten/heap.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/JpegNames.h"
#include "export/CellAverage.h"
#include "export/GlyphCoverage.h"
#include "export/PagePipeline.h"
#include "export/PageSettings.h"
#include "export/PageUtf8.h"
#include "export/PhraseText.h"
#include "export/TextArtPage.h"
#include "jpeg/ExifTag.h"
#include "jpeg/IJGJpeg.h"
#include "jpeg/OutputSettings.h"
#include "platform/BmpDecode.h"
#include "platform/Cp932Text.h"
#include "platform/ErrorText.h"
#include "platform/Exceptions.h"
#include "platform/MemoryGuard.h"
#include "platform/Streams.h"
#include "platform/UnicodeText.h"
#include "platform/Utf8.h"
#include "web/engine/GlyphInkTable.h"
#include "web/engine/PageSettingsText.h"
#include "web/engine/PngPixels.h"
#include "web/engine/WebpPixels.h"

// Progress of a decode, to the page: position out of total. (JavaScript,
// which clang-format would take apart.)
// clang-format off
EM_JS(void, KorinaReportProgress, (int position, int total), {
    if (typeof korinaProgress === "function")
        korinaProgress(position, total);
});
// clang-format on

namespace {

// The picture as the page builder reads it: blue, green, red, opacity per
// pixel, rows top-down.
struct TWebPicture {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;  // opacity below 255 somewhere: composited over the background
    std::vector<uint8_t> pixels;
};

TWebPicture picture;
std::string messages;    // of the last call, one per line
std::string page;        // the last page built, code page 932 bytes
TTextArtPage pageBuilt;  // and as the builder gave it
std::vector<uint8_t> rgba;
bool limited = false;          // the last page was made under a size limit
TColourDifference difference;  // and its cells' difference from the picture's

// 見た目の色 takes the inks of glyphs the browsers were not measured for
// from the table made from the desktop's outlines.
[[maybe_unused]] const bool glyphInksInstalled = (InstallWebGlyphInk(), true);

void Message(const std::string& text)
{
    messages += text;
    messages += '\n';
}

// What the window's report shows for an exception.
void ReportCurrentException()
{
    Message(ReportText(MessageOf(std::current_exception())));
}

// wasm32 has at most 4 GiB; the memory guard asks the system, which a
// browser does not answer, so the room is what is left of that.
void SetRoom()
{
    const uint64_t used = uint64_t(emscripten_get_heap_size());
    const uint64_t most = uint64_t(emscripten_get_heap_max());
    MemoryGuard::SetAvailableOverride(most > used ? most - used : 0);
}

// The BMP reader's pixels straight into the picture's form.
class TPicturePixels final : public IBmpPixels {
public:
    explicit TPicturePixels(TWebPicture& target) : target_(target) {}

    void Allocate(int width, int height, TBmpPixelForm form) override
    {
        form_ = form;
        target_.width = width;
        target_.height = height;
        target_.alpha = false;
        target_.pixels.assign(size_t(width) * size_t(height) * 4, 0);
        row_.resize(form == TBmpPixelForm::Bgr24 ? (size_t(width) * 3 + 3) & ~size_t(3) : size_t(width) * 4);
    }
    uint8_t* ScanLine(int y) override
    {
        Flush();
        pending_ = y;
        return row_.data();
    }
    // The last row handed out goes into the picture.
    void Flush()
    {
        if (pending_ < 0)
            return;
        uint8_t* d = target_.pixels.data() + size_t(pending_) * size_t(target_.width) * 4;
        const uint8_t* s = row_.data();
        if (form_ == TBmpPixelForm::Bgr24) {
            for (int32_t x = 0; x < target_.width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        } else {
            for (int32_t x = 0; x < target_.width; ++x, s += 4, d += 4) {
                uint32_t v;
                std::memcpy(&v, s, 4);  // 0xFFRRGGBB
                d[0] = uint8_t(v);
                d[1] = uint8_t(v >> 8);
                d[2] = uint8_t(v >> 16);
                d[3] = 255;
            }
        }
        pending_ = -1;
    }

private:
    TWebPicture& target_;
    TBmpPixelForm form_ = TBmpPixelForm::Rgb32;
    std::vector<uint8_t> row_;
    int pending_ = -1;
};

// Reads a BMP file image from the stream's position into a new picture.
bool ReadBmpInto(TStream& stream, TWebPicture& into)
{
    TPicturePixels pixels(into);
    if (!ReadBmpPixels(stream, pixels))
        return false;
    pixels.Flush();
    return true;
}

// The picture turned upright as the Exif orientation says (1 to 8): where
// stored pixel (x, y) lies once turned, as jpeg/ExifOrientation.h maps it.
TWebPicture Upright(const TWebPicture& stored, int orientation)
{
    const bool transposes = orientation >= 5 && orientation <= 8;
    TWebPicture up;
    up.width = transposes ? stored.height : stored.width;
    up.height = transposes ? stored.width : stored.height;
    up.alpha = stored.alpha;
    up.pixels.resize(stored.pixels.size());
    const int32_t w = stored.width, h = stored.height;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int32_t u = x, v = y;
            switch (orientation) {
                case 2:
                    u = w - 1 - x;
                    break;
                case 3:
                    u = w - 1 - x;
                    v = h - 1 - y;
                    break;
                case 4:
                    v = h - 1 - y;
                    break;
                case 5:
                    u = y;
                    v = x;
                    break;
                case 6:
                    u = h - 1 - y;
                    v = x;
                    break;
                case 7:
                    u = h - 1 - y;
                    v = w - 1 - x;
                    break;
                case 8:
                    u = y;
                    v = w - 1 - x;
                    break;
                default:
                    break;
            }
            std::memcpy(&up.pixels[(size_t(v) * size_t(up.width) + size_t(u)) * 4],
                        &stored.pixels[(size_t(y) * size_t(w) + size_t(x)) * 4], 4);
        }
    }
    return up;
}

// The window's decoder over the file's bytes: messages as the window shows
// them, the picture only after a complete decode.
bool DecodeJpeg(const uint8_t* data, uint32_t size, TWebPicture& into)
{
    TIJGJpeg decoder;
    decoder.SetOutputSettings(WindowOutputSettings());
    auto input = std::make_unique<TMemoryStream>();
    input->WriteBuffer(data, int32_t(size));
    input->SetPosition(0);
    auto output = std::make_unique<TMemoryStream>();
    TMemoryStream* bmp = output.get();
    bool finished = false;
    decoder.OnError = [](TComponent*, const std::string& text) { Message(text); };
    decoder.OnCallback = [](TComponent*, int32_t total, int32_t position) {
        KorinaReportProgress(position, total);
    };
    decoder.OnFinish = [&](TComponent*) {
        TWebPicture stored;
        ReadBmpInto(*bmp, stored);
        const int orientation = ValidOrientation(decoder.Orientation());
        into = orientation == 1 ? std::move(stored) : Upright(stored, orientation);
        finished = true;
    };
    decoder.InputStream = input.release();
    decoder.OutputStream = output.release();
    decoder.Decode();
    return finished;
}

// 見た目の色 takes a character's coverage from the browsers' measured table,
// or from the glyph-ink source (the table of inks, GlyphInkTable.cpp). The
// first character of the cells that neither has is named in the page's
// words before any pixel is read.
void EnsureCoverageKnown(const TPageSettings& settings)
{
    if (!settings.lookAlike)
        return;
    std::vector<std::string> characters = PhraseCharactersOfUtf8(settings.phrase);
    if (characters.empty())
        characters.push_back(Cp932ToUtf8(settings.glyph));
    for (const std::string& character : characters) {
        for (const char32_t c : Utf8ToUtf32(character)) {
            if (MeasuredCoverage(c, TCellShape::Square))
                continue;
            if (HasGlyphInkSource()) {
                GlyphCoverage(c, TCellShape::Square);  // raises for a character without ink
                continue;
            }
            std::string shown;
            AppendUtf8(shown, c);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            throw Exception(
                "見た目の色: 「" + shown + "」(" + code +
                ") は字形の濃さが分からないため使えません (使える文字: ● ■ ★ ▲ ▼ ◆ ○ □ ◎ あ 永 Ａ)");
        }
    }
}

std::string LowerExtension(const std::string& name)
{
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

}  // namespace

extern "C" {

// Loads a JPEG or BMP file's bytes, the kind told by its name as the
// window's load command tells it. 1 when the picture was replaced; the
// messages of the load, in the window's words, in KorinaMessages().
// 2: a kind the browser decodes (GIF, an animated WebP): the page hands its
// pixels over through KorinaSetPixels.
EMSCRIPTEN_KEEPALIVE int KorinaLoad(const uint8_t* data, uint32_t size, const char* name)
{
    messages.clear();
    try {
        SetRoom();
        const std::string fileName = name;
        TWebPicture loaded;
        if (IsJpegName(fileName) || HasJpegExtension(fileName)) {
            if (!DecodeJpeg(data, size, loaded))
                return 0;
        } else {
            const std::string ext = LowerExtension(fileName);
            std::optional<TPngPixels> decoded;
            if (ext == "png")
                decoded = DecodePng(data, size);
            else if (ext == "webp")
                decoded = DecodeWebp(data, size);  // nothing for an animation
            if (decoded) {
                loaded.width = decoded->width;
                loaded.height = decoded->height;
                loaded.alpha = decoded->alpha;
                loaded.pixels = std::move(decoded->pixels);
                picture = std::move(loaded);
                return 1;
            }
            if (ext == "gif" || ext == "webp")
                return 2;
            if (ext != "bmp")
                throw EInvalidGraphic::UnknownExtension(ext);
            TMemoryStream stream;
            stream.WriteBuffer(data, int32_t(size));
            stream.SetPosition(0);
            if (!ReadBmpInto(stream, loaded))
                throw EInvalidGraphic::InvalidBitmap();
        }
        picture = std::move(loaded);
        return 1;
    } catch (...) {
        ReportCurrentException();
        return 0;
    }
}

// A picture the browser decoded: red, green, blue, opacity per pixel (not
// premultiplied), rows top-down.
EMSCRIPTEN_KEEPALIVE int KorinaSetPixels(const uint8_t* data, int32_t width, int32_t height)
{
    messages.clear();
    try {
        SetRoom();
        TWebPicture loaded;
        loaded.width = width;
        loaded.height = height;
        loaded.pixels.resize(size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < loaded.pixels.size(); i += 4) {
            loaded.pixels[i] = data[i + 2];
            loaded.pixels[i + 1] = data[i + 1];
            loaded.pixels[i + 2] = data[i];
            loaded.pixels[i + 3] = data[i + 3];
            loaded.alpha |= data[i + 3] != 255;
        }
        picture = std::move(loaded);
        return 1;
    } catch (...) {
        ReportCurrentException();
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE const char* KorinaMessages()
{
    return messages.c_str();
}

EMSCRIPTEN_KEEPALIVE int32_t KorinaWidth()
{
    return picture.width;
}

EMSCRIPTEN_KEEPALIVE int32_t KorinaHeight()
{
    return picture.height;
}

// The picture as the page shows it: red, green, blue, opacity. Valid until
// the next call here.
EMSCRIPTEN_KEEPALIVE const uint8_t* KorinaRgba()
{
    messages.clear();
    try {
        rgba.clear();
        rgba.shrink_to_fit();
        rgba.resize(picture.pixels.size());
        // A word at a time: blue and red change places.
        const size_t count = rgba.size() / 4;
        const uint8_t* from = picture.pixels.data();
        uint8_t* to = rgba.data();
        for (size_t i = 0; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, from + i * 4, 4);
            v = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
            std::memcpy(to + i * 4, &v, 4);
        }
        return rgba.data();
    } catch (...) {
        ReportCurrentException();
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE void KorinaFreeRgba()
{
    rgba.clear();
    rgba.shrink_to_fit();
}

// The frame 全体 gives: K, x0, y0 into out[0..2].
EMSCRIPTEN_KEEPALIVE int KorinaWholeFrame(int32_t n, int32_t* out)
{
    messages.clear();
    try {
        const TCellFrame f =
            WholePictureFrame(picture.width, picture.height, n, PageLimits::MaxPixelsPerCell);
        out[0] = f.K;
        out[1] = f.X0;
        out[2] = f.Y0;
        return 1;
    } catch (...) {
        ReportCurrentException();
        return 0;
    }
}

// Builds the page of the settings (web/engine/PageSettingsText.h) over the
// picture; its bytes in KorinaPageBytes/KorinaPageSize. Without a picture
// the cells are those of the window's empty view, a white 256 x 256 area.
EMSCRIPTEN_KEEPALIVE int KorinaBuildPage(const char* settingsText)
{
    messages.clear();
    try {
        const TWebPageSettings s = ParsePageSettings(settingsText);
        static TWebPicture white;
        const TWebPicture* p = &picture;
        if (picture.pixels.empty()) {
            if (white.pixels.empty()) {
                white.width = white.height = 256;
                white.pixels.assign(size_t(256) * 256 * 4, 255);
            }
            p = &white;
        }
        TStridedRows strided{p->pixels.data(), ptrdiff_t(p->width) * 4};
        TPixelRows rows = strided.Rows(p->width, p->height, 4);
        rows.Alpha = p->alpha;
        rows.Background = s.page.background;
        TCellGrid grid(rows, TCellFrame{s.page.x0, s.page.y0, s.page.n, s.k});
        // The desktop's pipeline: the phrase (whose limit is checked before
        // any pixel is read), look-alike colours, the size limit.
        EnsureCoverageKnown(s.page);
        TLimitReport report;
        const TTextArtPage built = BuildExportPage(s.page, grid.ReadPixel(), {}, &report);
        limited = s.page.maxBytes > 0;
        difference = report.difference;
        std::string bytes = built.Header;
        for (const std::string& line : built.Lines)
            bytes += line;
        bytes += built.Footer;
        page = std::move(bytes);
        pageBuilt = built;
        return 1;
    } catch (...) {
        ReportCurrentException();
        return 0;
    }
}

EMSCRIPTEN_KEEPALIVE const char* KorinaPageBytes()
{
    return page.data();
}

EMSCRIPTEN_KEEPALIVE uint32_t KorinaPageSize()
{
    return uint32_t(page.size());
}

// For a page made under a size limit, what the window's preview adds to
// its size: " (平均色差 1.2, 最大 4.8)"; empty otherwise.
EMSCRIPTEN_KEEPALIVE const char* KorinaLimitText()
{
    static std::string text;
    text.clear();
    if (limited) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, " (平均色差 %.1f, 最大 %.1f)", difference.mean,
                      difference.largest);
        text = buffer;
    }
    return text.c_str();
}

// The page's text for the clipboard: decoded to UTF-8, its character-set
// line naming UTF-8, as the window's copy gives it.
EMSCRIPTEN_KEEPALIVE const char* KorinaPageUtf8()
{
    static std::string text;
    text = PageClipboardUtf8(pageBuilt);
    return text.c_str();
}

}  // extern "C"
