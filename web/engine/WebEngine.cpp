/*
 * Holds the current picture, with the file's bytes beside it when it is an animation, and makes
 * views and pages from them. Load either decodes the file itself or answers BrowserDecodes; the
 * caller then fills the buffer from BrowserPixels and calls TakeBrowserPixels. Until one of these
 * ways completes, the previous picture and animation stay in use, the new animation waiting in
 * incomingAnimation_. BuildPage runs the desktop's pipeline over the picture, or over a white
 * square when there is none.
 */
#include "web/engine/WebEngine.h"

#include <optional>

#include "engine/AnimatedPage.h"
#include "engine/AnimatedPicture.h"
#include "engine/Streams.h"
#include "engine/CountText.h"
#include "engine/Exceptions.h"
#include "engine/FrameCells.h"
#include "engine/JpegNames.h"
#include "engine/PagePipeline.h"
#include "engine/PageUtf8.h"
#include "engine/Cp932Text.h"
#include "engine/Utf8.h"
#include "web/engine/BmpPicture.h"
#include "web/engine/PngPixels.h"
#include "web/engine/WebpPixels.h"

namespace {

// A character as the page holds it (code page 932, written as PageText) as
// a browser shows it: the three references of markup and decimal character
// references resolved.
std::string ShownCharacter(const std::string& cp932)
{
    // References are resolved in the UTF-8 text: "&#12354;" becomes あ and "&lt;" becomes <. An &
    // that starts no known reference is copied as it is.
    const std::string text = Cp932ToUtf8(cp932);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const size_t end = text.find(';', i);
            if (end != std::string::npos) {
                const std::string name = text.substr(i + 1, end - i - 1);
                char32_t c = 0;
                if (name == "lt")
                    c = '<';
                else if (name == "gt")
                    c = '>';
                else if (name == "amp")
                    c = '&';
                else if (name.size() > 1 && name[0] == '#') {
                    // A character that is no digit sets 0x110000, which ends the loop as a number
                    // beyond Unicode does. Stopping there also keeps c * 10 within 32 bits.
                    for (size_t k = 1; k < name.size() && c <= 0x10FFFF; ++k)
                        c = name[k] >= '0' && name[k] <= '9' ? c * 10 + char32_t(name[k] - '0') : 0x110000;
                    if (c > 0x10FFFF)
                        c = 0;
                }
                // Zero means nothing was resolved, so "&#0;" stays as text too.
                if (c != 0) {
                    AppendUtf8(out, c);
                    i = end;
                    continue;
                }
            }
        }
        out += text[i];
    }
    return out;
}

// The rows of the empty view: white.
const uint8_t* WhiteRow(const void*, int32_t)
{
    // One row serves the whole view, since the row number is ignored; it must hold EmptySide
    // pixels of three bytes.
    static const std::vector<uint8_t> white(size_t(TWebEngine::EmptySide) * 3, 255);
    return white.data();
}

}  // namespace

TWebEngine::TWebEngine(TWebProgress progress) : progress_(std::move(progress))
{
}

TWebEngine::TLoad TWebEngine::Load(const uint8_t* data, uint32_t size, const std::string& name)
{
    TLoad load;
    TWebPicture loaded;
    // The desktop's test: the bytes say whether it is an animation.
    incomingAnimation_.reset();
    if (IsGifData(data, size) || IsAnimatedWebpData(data, size)) {
        try {
            // A file of a single frame is treated as a still picture. The bytes are copied because
            // BuildPage reads them long after this call.
            if (ScanAnimation(data, size).frames > 1)
                incomingAnimation_ =
                    std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
        } catch (const EInvalidGraphic&) {
            // Shown still; アニメーション's page says what is wrong.
        }
    }
    if (IsJpegName(name) || HasJpegExtension(name)) {
        // The decoder runs only if the rows' reader declined. When it fails as well, its messages
        // go back and the current picture stays.
        if (!ReadJpegRows(data, size, loaded, progress_) &&
            !DecodeJpeg(data, size, loaded, progress_, load.messages))
            return load;
    } else {
        const std::string ext = LowerExtension(name);
        std::optional<TWebPicture> decoded;
        if (ext == "png")
            decoded = DecodePng(data, size);
        else if (ext == "webp")
            decoded = DecodeWebp(data, size);  // nothing for an animation
        if (decoded) {
            loaded = std::move(*decoded);
        } else if (ext == "gif" || ext == "webp") {
            // incomingAnimation_ is kept for TakeBrowserPixels, which puts it in place together
            // with the browser's pixels.
            load.status = TLoadStatus::BrowserDecodes;
            return load;
        } else if (ext != "bmp") {
            throw EInvalidGraphic::UnknownExtension(ext);
        } else {
            TSpanStream stream(data, size);
            if (!ReadBmpPicture(stream, loaded))
                throw EInvalidGraphic::InvalidBitmap();
        }
    }
    // The picture is replaced, not altered, so whoever shares the old one still has it whole.
    // Picture and animation change together, or a page would play another file's frames.
    picture_ = std::make_shared<const TWebPicture>(std::move(loaded));
    animation_ = std::move(incomingAnimation_);
    load.status = TLoadStatus::Loaded;
    return load;
}

uint8_t* TWebEngine::BrowserPixels(int32_t width, int32_t height)
{
    // Drops a buffer left from an earlier call before the new one is allocated. The pointer
    // returned holds until the next BrowserPixels or TakeBrowserPixels.
    incoming_ = {};
    AllocatePicture(incoming_, width, height, 4);
    return incoming_.pixels.data();
}

void TWebEngine::TakeBrowserPixels()
{
    // Empty when BrowserPixels was not called first, or when its pixels were already taken.
    if (incoming_.pixels.empty())
        throw EInvalidGraphic::InvalidBitmap();
    // Looks at each pixel's fourth byte, the opacity, and stops at the first that is not 255.
    for (size_t i = 3; i < incoming_.pixels.size() && !incoming_.alpha; i += 4)
        incoming_.alpha = incoming_.pixels[i] != 255;
    picture_ = std::make_shared<const TWebPicture>(std::move(incoming_));
    animation_ = std::move(incomingAnimation_);
    incoming_ = {};
}

TWebView TWebEngine::View(int32_t longest) const
{
    if (!picture_)
        return {};
    return ViewOf(picture_, longest);
}

TWebPage TWebEngine::BuildPage(const TPageSettings& s, bool clipboard) const
{
    TPixelRows rows;
    if (picture_) {
        rows = picture_->Rows();
    } else {
        rows.Width = rows.Height = EmptySide;
        rows.BytesPerPixel = 3;
        rows.Row = WhiteRow;
    }
    TFrameCells cells(rows, FrameOfSettings(s), s.background);
    // The desktop's pipeline: the phrase (whose limit is checked before any
    // pixel is read), look-alike colours (each character's coverage, one
    // without an ink raising, also before any pixel), the size limit.
    // 字形を選ぶ and マスの背景色 read the cells' blocks, summed with them.
    const TReadBlock blocks = ChoosesShapes(s) ? cells.ReadBlock(PageBlockGrid(s)) : TReadBlock();
    TLimitReport report;
    const TCellFrame frame = FrameOfSettings(s);
    // Without a kept animation, or with the option off, the still page is built. Every frame of an
    // animation gets the same frame of cells, whatever its size.
    const TTextArtPage built =
        s.animate && animation_ && picture_
            ? BuildAnimatedPage(
                  s,
                  ComposeAnimationCells(reinterpret_cast<const uint8_t*>(animation_->data()),
                                        animation_->size(), s, [frame](int32_t, int32_t) { return frame; }),
                  &report)
            : BuildExportPage(s, cells.ReadPixel(), {}, &report, blocks);

    TWebPage page;
    page.n = s.n;
    page.bytes = built.Header;
    for (const std::string& line : built.Lines)
        page.bytes += line;
    page.bytes += built.Footer;
    page.colours.resize(built.Cells.size() * 4);
    // Four bytes a cell, red, green, blue and full opacity: cell 2 starts at byte 8.
    for (size_t c = 0; c < built.Cells.size(); ++c) {
        page.colours[c * 4] = built.Cells[c].Red();
        page.colours[c * 4 + 1] = built.Cells[c].Green();
        page.colours[c * 4 + 2] = built.Cells[c].Blue();
        page.colours[c * 4 + 3] = 255;
    }
    for (const std::string& character : built.Characters) {
        page.characters += ShownCharacter(character);
        // A zero byte ends each character, since one may take several bytes: "A" and "あ" make one
        // byte and a zero, then three bytes and a zero.
        page.characters += '\0';
    }
    page.runDigits.reserve(built.RunDigits.size());
    // Positions are counted from the end of the header in `built`, but from the start of the bytes
    // in the page: 20 after a header of 500 bytes becomes 520.
    for (const uint32_t at : built.RunDigits)
        page.runDigits.push_back(uint32_t(built.Header.size()) + at);
    page.sizeText = s.maxBytes > 0 ? LimitedByteCountText(int64_t(page.bytes.size()), report.difference)
                                   : ByteCountText(int64_t(page.bytes.size()));
    if (clipboard)
        page.clipboard = PageClipboardUtf8(built);
    return page;
}

TCellFrame TWebEngine::WholeFrame(int32_t n) const
{
    // Without a picture the frame is that of the white square BuildPage uses, so both agree on the
    // size.
    return WholePictureFrame(picture_ ? picture_->width : EmptySide, picture_ ? picture_->height : EmptySide,
                             n, PageLimits::MaxPixelsPerCell);
}
