// The engine of the web page: the desktop's own code for loading a picture
// and building its page, behind a few C functions that the page's worker
// (web/worker.js) calls. One picture at a time lives here, as the window's
// image view holds one; a load that fails leaves it as it was.
#include <emscripten.h>
#include <emscripten/heap.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/PageOptions.h"
#include "engine/JpegNames.h"
#include "engine/CellAverage.h"
#include "engine/PagePipeline.h"
#include "engine/PageSettings.h"
#include "engine/PageUtf8.h"
#include "engine/TextArtPage.h"
#include "engine/ExifTag.h"
#include "engine/IJGJpeg.h"
#include "engine/JpegRows.h"
#include "engine/OutputSettings.h"
#include "engine/BmpDecode.h"
#include "engine/ErrorText.h"
#include "engine/Exceptions.h"
#include "engine/MemoryGuard.h"
#include "engine/Streams.h"
#include "web/engine/GlyphInkTable.h"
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

// The picture as the page builder reads it: blue, green, red, and opacity
// for a picture that has it, per pixel, rows top-down. An opaque JPEG or BMP
// keeps three bytes a pixel: a quarter less memory to fill, which a
// large photograph's load spends much of its time on.
struct TWebPicture {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 4;  // 3 or 4
    bool alpha = false;         // opacity below 255 somewhere: composited over the background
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
        target_.bytesPerPixel = 3;
        target_.pixels.assign(size_t(width) * size_t(height) * 3, 0);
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
        uint8_t* d = target_.pixels.data() + size_t(pending_) * size_t(target_.width) * 3;
        const uint8_t* s = row_.data();
        if (form_ == TBmpPixelForm::Bgr24) {
            std::memcpy(d, s, size_t(target_.width) * 3);
        } else {
            for (int32_t x = 0; x < target_.width; ++x, s += 4, d += 3) {
                uint32_t v;
                std::memcpy(&v, s, 4);  // 0xFFRRGGBB
                d[0] = uint8_t(v);
                d[1] = uint8_t(v >> 8);
                d[2] = uint8_t(v >> 16);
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
    up.bytesPerPixel = stored.bytesPerPixel;
    up.pixels.resize(stored.pixels.size());
    const size_t bpp = size_t(stored.bytesPerPixel);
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
            std::memcpy(&up.pixels[(size_t(v) * size_t(up.width) + size_t(u)) * bpp],
                        &stored.pixels[(size_t(y) * size_t(w) + size_t(x)) * bpp], bpp);
        }
    }
    return up;
}

// The file's bytes where the page handed them over, read in place.
class TBytesStream final : public TStream {
public:
    TBytesStream(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    int32_t Read(void* buffer, int32_t count) override
    {
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(size_) - position_));
        if (n > 0)
            std::memcpy(buffer, data_ + position_, size_t(n));
        position_ += n;
        return int32_t(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                             : origin == TSeekOrigin::soCurrent ? position_
                                                                : int64_t(size_);
        position_ = std::clamp<int64_t>(base + offset, 0, int64_t(size_));
        return position_;
    }

private:
    const uint8_t* data_;
    uint32_t size_;
    int64_t position_ = 0;
};

// The short way, as the command line's export takes it: the library's rows
// straight into the picture, without the decoder's BMP in between (which
// costs a copy of the picture and a pass over it). The rows are the BMP's
// pixels; the reader declines whatever the BMP would show differently or
// the decoder would report (any message of the library), and then the
// decoder's way below decodes the file and says why, as the window does.
bool DecodeJpegRows(const uint8_t* data, uint32_t size, TWebPicture& into)
{
    try {
        TJpegRowReader reader(std::make_unique<TBytesStream>(data, size), WindowOutputSettings());
        TWebPicture stored;
        stored.width = reader.Width();
        stored.height = reader.Height();
        stored.bytesPerPixel = 3;
        // The reader checks only its own rows; the page holds the whole
        // picture, and a second one while it is turned upright. Without room
        // for them the decoder's way below says so as the window does.
        const uint64_t pictureBytes = uint64_t(stored.width) * uint64_t(stored.height) * 3;
        EnsureMemoryFor(ValidOrientation(reader.Orientation()) == 1 ? pictureBytes : 2 * pictureBytes);
        stored.pixels.resize(size_t(pictureBytes));
        const bool grey = reader.Grey();
        const int32_t width = stored.width;
        const int32_t height = stored.height;
        uint8_t* const pixels = stored.pixels.data();
        // As the library goes: a progressive file's scans are most of its
        // decode, and are read before its first row.
        reader.SetProgress([](int32_t position, int32_t total) { KorinaReportProgress(position, total); });
        reader.ReadRows(0, height, true, [=](int32_t y, const uint8_t* row, int32_t) {
            uint8_t* d = pixels + size_t(y) * size_t(width) * 3;
            if (grey) {
                for (int32_t x = 0; x < width; ++x, d += 3)
                    d[0] = d[1] = d[2] = row[x];
            } else {
                for (int32_t x = 0; x < width; ++x, row += 3, d += 3) {
                    d[0] = row[2];
                    d[1] = row[1];
                    d[2] = row[0];
                }
            }
        });
        const int orientation = ValidOrientation(reader.Orientation());
        into = orientation == 1 ? std::move(stored) : Upright(stored, orientation);
        return true;
    } catch (...) {
        return false;
    }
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
            if (!DecodeJpegRows(data, size, loaded) && !DecodeJpeg(data, size, loaded))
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
        const size_t count = size_t(picture.width) * size_t(picture.height);
        rgba.resize(count * 4);
        const uint8_t* from = picture.pixels.data();
        uint8_t* to = rgba.data();
        if (picture.bytesPerPixel == 3) {
            for (size_t i = 0; i < count; ++i, from += 3, to += 4) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
                to[3] = 255;
            }
        } else {
            // A word at a time: blue and red change places.
            for (size_t i = 0; i < count; ++i) {
                uint32_t v;
                std::memcpy(&v, from + i * 4, 4);
                v = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
                std::memcpy(to + i * 4, &v, 4);
            }
        }
        return rgba.data();
    } catch (...) {
        ReportCurrentException();
        return nullptr;
    }
}

// The picture as the page's view draws it below full size: red, green,
// blue, opacity, each pixel the average of a square of f x f pixels of the
// picture (fewer at the right and bottom edges), f the least whole number
// that brings the longer side to at most `longest`; its width and height
// into out[0..1]. Valid until the next call here. Made here, a row at a
// time, so that the page never handles the whole picture only to show it
// smaller.
EMSCRIPTEN_KEEPALIVE const uint8_t* KorinaViewRgba(int32_t longest, int32_t* out)
{
    messages.clear();
    try {
        const int32_t w = picture.width, h = picture.height;
        const int32_t f = std::max(1, (std::max(w, h) + longest - 1) / std::max(1, longest));
        if (f == 1) {
            out[0] = w;
            out[1] = h;
            return KorinaRgba();
        }
        const int32_t vw = (w + f - 1) / f, vh = (h + f - 1) / f;
        const int32_t bpp = picture.bytesPerPixel;
        rgba.clear();
        rgba.shrink_to_fit();
        rgba.resize(size_t(vw) * size_t(vh) * 4);
        std::vector<uint32_t> sums(size_t(vw) * 4);
        for (int32_t vy = 0; vy < vh; ++vy) {
            std::fill(sums.begin(), sums.end(), 0u);
            const int32_t y0 = vy * f, y1 = std::min(h, y0 + f);
            for (int32_t y = y0; y < y1; ++y) {
                const uint8_t* s = picture.pixels.data() + size_t(y) * size_t(w) * size_t(bpp);
                for (int32_t vx = 0; vx < vw; ++vx) {
                    uint32_t b = 0, g = 0, r = 0, a = 0;
                    for (int32_t x = vx * f, x1 = std::min(w, x + f); x < x1; ++x, s += bpp) {
                        b += s[0];
                        g += s[1];
                        r += s[2];
                        a += bpp == 4 ? s[3] : 255u;
                    }
                    uint32_t* t = &sums[size_t(vx) * 4];
                    t[0] += r;  // blue and red change places
                    t[1] += g;
                    t[2] += b;
                    t[3] += a;
                }
            }
            uint8_t* d = rgba.data() + size_t(vy) * size_t(vw) * 4;
            for (int32_t vx = 0; vx < vw; ++vx) {
                const uint32_t count = uint32_t(y1 - y0) * uint32_t(std::min(w, vx * f + f) - vx * f);
                for (int c = 0; c < 4; ++c)
                    d[size_t(vx) * 4 + size_t(c)] =
                        uint8_t((sums[size_t(vx) * 4 + size_t(c)] + count / 2) / count);
            }
        }
        out[0] = vw;
        out[1] = vh;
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

// Builds the page of the settings (ParsePageSettingsText: engine/PageOptions.h) over the
// picture; its bytes in KorinaPageBytes/KorinaPageSize. Without a picture
// the cells are those of the window's empty view, a white 256 x 256 area.
EMSCRIPTEN_KEEPALIVE int KorinaBuildPage(const char* settingsText)
{
    messages.clear();
    try {
        const TPageSettings s = ParsePageSettingsText(settingsText);
        static TWebPicture white;
        const TWebPicture* p = &picture;
        if (picture.pixels.empty()) {
            if (white.pixels.empty()) {
                white.width = white.height = 256;
                white.pixels.assign(size_t(256) * 256 * 4, 255);
            }
            p = &white;
        }
        TStridedRows strided{p->pixels.data(), ptrdiff_t(p->width) * p->bytesPerPixel};
        TPixelRows rows = strided.Rows(p->width, p->height, p->bytesPerPixel);
        rows.Alpha = p->alpha && p->bytesPerPixel == 4;
        rows.Background = s.background;
        TCellGrid grid(rows, FrameOfSettings(s));
        // The desktop's pipeline: the phrase (whose limit is checked before
        // any pixel is read), look-alike colours (each character's coverage,
        // one without an ink raising, also before any pixel), the size limit.
        TLimitReport report;
        const TTextArtPage built = BuildExportPage(s, grid.ReadPixel(), {}, &report);
        limited = s.maxBytes > 0;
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

// Every page setting's description for the page's controls: their ranges,
// units and start values (PageOptionsJson: engine/PageOptions.h).
EMSCRIPTEN_KEEPALIVE const char* KorinaPageOptions()
{
    static const std::string json = PageOptionsJson();
    return json.c_str();
}

}  // extern "C"
