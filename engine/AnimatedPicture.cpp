/*
 * Reads animated GIFs in two passes over the same bytes. WalkGif goes through the block structure
 * without decoding a pixel, fills in the size, frame count and plays, and hands out a TGifFrame
 * for each frame. ComposeGifFrames keeps those descriptions, checks the limits, then seeks back to
 * each frame's data, decodes it with DecodeLzw onto one shared canvas, calls the caller and
 * applies the frame's disposal. Frames must be composed in order, since each starts from the
 * canvas the one before left behind. The limit check and the test for an animated WebP also serve
 * the WebP code.
 */
#include "engine/AnimatedPicture.h"

#include <cstring>
#include <vector>

#include "engine/ByteReader.h"
#include "engine/CountText.h"
#include "engine/MemoryGuard.h"
#include "engine/PixelLimit.h"

ETooManyFrames::ETooManyFrames(int64_t frames)
    : Exception("フレームが多すぎます (" + GroupedDigits(uint64_t(frames)) + " フレーム, 上限 " +
                GroupedDigits(uint64_t(AnimationLimits::MaxFrames)) + " フレーム)")
{
}

EAnimationTooLarge::EAnimationTooLarge(uint64_t width, uint64_t height, uint64_t frames, uint64_t limit)
    : Exception("画像が大きすぎます (" + std::to_string(width) + " × " + std::to_string(height) +
                " ピクセル × " + GroupedDigits(frames) + " フレーム, 上限 " + GroupedDigits(limit) +
                " ピクセル)")
{
}

namespace {

// Also given to TByteReader as its error handler, so data cut short and data that makes no sense
// raise the same exception.
[[noreturn]] void Damaged()
{
    throw EInvalidGraphic::InvalidBitmap();
}

// Skips a chain of sub-blocks up to its empty one.
void SkipSubBlocks(TByteReader& in)
{
    // Each sub-block is a length byte and that many bytes; a length of 0 ends the chain.
    for (uint8_t n = in.Byte(); n != 0; n = in.Byte())
        in.Skip(n);
}

// One frame as the first pass describes it. The palette points into the file's bytes and data is
// an offset into them, so those bytes must stay in place until composing ends.
struct TGifFrame {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    const uint8_t* palette = nullptr;  // red, green, blue
    int32_t paletteSize = 0;
    int32_t disposal = 0;      // 2: to the background (transparent), 3: to the canvas before it
    int32_t transparent = -1;  // the transparent index, or none
    int32_t delayMs = 0;
    size_t data = 0;  // the LZW minimum code size's offset
};

// The GIF's structure: the screen, the loop count and each frame's
// description, its pixels not decoded. Calls onFrame for each frame. The
// reader is over the bytes in memory, so the palettes it hands out stay
// where they are.
template <typename TOnFrame>
TAnimationInfo WalkGif(const uint8_t* data, size_t size, TOnFrame&& onFrame)
{
    // The signature check also proves that the 6 bytes skipped next are there.
    if (!IsGifData(data, size))
        Damaged();
    TByteReader in(data, size, Damaged);
    in.Skip(6);
    TAnimationInfo info;
    info.width = in.Le16();
    info.height = in.Le16();
    const uint8_t flags = in.Byte();
    in.Skip(2);  // the background's index (browsers leave it out) and the aspect
    const uint8_t* globalPalette = nullptr;
    int32_t globalSize = 0;
    if (flags & 0x80) {
        // The low three bits give the size as a power of two: 0 means 2 colours, 7 means 2 << 7 =
        // 256, each taking 3 bytes.
        globalSize = 2 << (flags & 7);
        globalPalette = in.Take(size_t(globalSize) * 3);
    }
    // Kept apart from the count, because a stated count of 0 and no count at all both have to be
    // told from "not yet seen"; the first count stated wins over later ones.
    bool loopStated = false;
    int32_t loops = 0;
    TGifFrame next;  // what a graphic control extension says of the next frame
    int32_t right = 0, bottom = 0;
    for (;;) {
        // Data that ends between blocks has lost only its trailer, which
        // browsers forgive.
        if (in.Left() == 0)
            break;
        const uint8_t block = in.Byte();
        if (block == 0x3B)
            break;
        if (block == 0x21) {
            const uint8_t label = in.Byte();
            if (label == 0xF9) {
                const uint8_t n = in.Byte();
                const uint8_t* body = in.Take(n);
                if (n >= 4) {
                    next.disposal = (body[0] >> 2) & 7;
                    // -1 can't equal an index, which is 0 to 255, so without the flag no pixel is
                    // skipped as transparent.
                    next.transparent = (body[0] & 1) ? body[3] : -1;
                    // The delay is stored in hundredths of a second, low byte first: 5 becomes 50
                    // ms, while 1 becomes 10 ms and is played as 100.
                    next.delayMs = PlayedDelayMs(int64_t(body[1] | body[2] << 8) * 10);
                }
                SkipSubBlocks(in);
            } else if (label == 0xFF) {
                const uint8_t n = in.Byte();
                const uint8_t* name = in.Take(n);
                const bool netscape = n == 11 && (std::memcmp(name, "NETSCAPE2.0", 11) == 0 ||
                                                  std::memcmp(name, "ANIMEXTS1.0", 11) == 0);
                // The sub-blocks are read to the end even for an unknown application, so that the
                // reader stands at the next block afterwards.
                for (uint8_t m = in.Byte(); m != 0; m = in.Byte()) {
                    const uint8_t* sub = in.Take(m);
                    if (netscape && m >= 3 && sub[0] == 1 && !loopStated) {
                        loopStated = true;
                        loops = sub[1] | sub[2] << 8;
                    }
                }
            } else {
                SkipSubBlocks(in);
            }
            continue;
        }
        if (block != 0x2C)
            Damaged();
        TGifFrame frame = next;
        // PlayedDelayMs doesn't return 0, so 0 here means that no control extension came before
        // this frame.
        if (frame.delayMs == 0)
            frame.delayMs = AnimationLimits::ShortDelayMs;
        // A control extension holds for one frame only; without this reset its transparency,
        // disposal and delay would pass to the next frame.
        next = {};
        frame.left = in.Le16();
        frame.top = in.Le16();
        frame.width = in.Le16();
        frame.height = in.Le16();
        const uint8_t frameFlags = in.Byte();
        frame.interlaced = frameFlags & 0x40;
        frame.palette = globalPalette;
        frame.paletteSize = globalSize;
        // A frame's own palette replaces the global one. With neither, palette stays null, which
        // is refused only when the frame is composed.
        if (frameFlags & 0x80) {
            frame.paletteSize = 2 << (frameFlags & 7);
            frame.palette = in.Take(size_t(frame.paletteSize) * 3);
        }
        frame.data = size_t(in.Pos());
        in.Byte();  // the LZW minimum code size
        SkipSubBlocks(in);
        // The furthest edges of the frames, used as the canvas size if the screen states none.
        right = std::max(right, frame.left + frame.width);
        bottom = std::max(bottom, frame.top + frame.height);
        ++info.frames;
        onFrame(frame);
    }
    if (info.frames == 0)
        Damaged();
    // A screen of no size takes the frames' (browsers draw them so).
    if (info.width == 0 || info.height == 0) {
        info.width = right;
        info.height = bottom;
    }
    if (info.width == 0 || info.height == 0)
        Damaged();
    // The count is of the plays after the first; no count plays for ever.
    info.plays = !loopStated || loops == 0 ? 0 : loops + 1;
    return info;
}

// The LZW-coded indexes of one frame, handed to put(i, index) in order; a
// code the table cannot have yet is damage. Fewer indexes than pixels leave
// the rest as they were, as browsers do.
template <typename TPut>
void DecodeLzw(TByteReader& in, int64_t pixels, TPut&& put)
{
    const int32_t minSize = in.Byte();
    // The bounds keep the first code size at 3 to 9 bits and the literals within a byte.
    if (minSize < 2 || minSize > 8)
        Damaged();
    const int32_t clear = 1 << minSize;
    const int32_t end = clear + 1;
    // A string is stored as its last index (suffix) and the code of the string before it (prefix).
    // Its first index and length are kept too, so extending a string needs no walk down the chain.
    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint8_t first[4096];
    uint16_t length[4096];
    for (int32_t c = 0; c < clear; ++c) {
        prefix[c] = 0;
        suffix[c] = first[c] = uint8_t(c);
        length[c] = 1;
    }
    uint8_t stack[4096];
    int32_t codeSize = minSize + 1;
    int32_t nextCode = clear + 2;
    int32_t previous = -1;
    uint32_t bits = 0;
    int32_t bitCount = 0;
    int64_t at = 0;
    bool ended = false;
    // The chain is read up to its empty block even after the end code; the bytes left over are
    // ignored.
    for (uint8_t n = in.Byte(); n != 0; n = in.Byte()) {
        const uint8_t* block = in.Take(n);
        for (int32_t b = 0; b < n && !ended; ++b) {
            // Codes are packed from the low bit up and may cross bytes and sub-blocks. Fewer than
            // 12 bits are left over here, so adding 8 fits easily in 32.
            bits |= uint32_t(block[b]) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize && !ended) {
                const int32_t code = int32_t(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    codeSize = minSize + 1;
                    nextCode = clear + 2;
                    previous = -1;
                    continue;
                }
                if (code == end) {
                    ended = true;
                    break;
                }
                int32_t string = code;
                // The first code after a clear has no string before it to extend, so it must be a
                // literal and adds no entry.
                if (previous < 0) {
                    if (code >= clear)
                        Damaged();
                } else if (code < nextCode) {
                    // A full table stays as it is, and its codes remain usable until the next
                    // clear.
                    if (nextCode < 4096) {
                        prefix[nextCode] = uint16_t(previous);
                        suffix[nextCode] = first[code];
                        first[nextCode] = first[previous];
                        length[nextCode] = uint16_t(length[previous] + 1);
                        ++nextCode;
                    }
                } else if (code == nextCode && nextCode < 4096) {
                    // The code names the entry being made right now: the previous string followed
                    // by its own first index. After "A", this code gives "AA".
                    prefix[nextCode] = uint16_t(previous);
                    suffix[nextCode] = first[previous];
                    first[nextCode] = first[previous];
                    length[nextCode] = uint16_t(length[previous] + 1);
                    ++nextCode;
                } else {
                    Damaged();
                }
                // Codes widen once the next entry no longer fits. With minSize 2, codes start at 3
                // bits and entries at 6; after 6 and 7 are added, nextCode is 8 and codes take 4
                // bits. The width stays at 12 at most.
                if (nextCode == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
                previous = code;
                const int32_t len = length[string];
                // The chain runs from the last index to the first, so the stack is filled
                // backwards and then read forwards.
                for (int32_t k = len - 1; k >= 0; --k) {
                    stack[k] = suffix[string];
                    string = prefix[string];
                }
                // Indexes beyond the frame's pixels are dropped; a frame of no pixels never
                // reaches put, which divides by the width.
                for (int32_t k = 0; k < len && at < pixels; ++k)
                    put(at++, stack[k]);
            }
        }
    }
}

// The picture row of the r-th row in the data of an interlaced frame.
int32_t InterlacedRow(int32_t r, int32_t height)
{
    // The passes take rows 0, 8, ...; then 4, 12, ...; then 2, 6, ...; then the odd ones. For
    // height 10 they hold 2, 1, 2 and 5 rows, so data row 3 is picture row 2 and data row 5 is
    // picture row 1.
    const int32_t pass1 = (height + 7) / 8;
    const int32_t pass2 = (height + 3) / 8;
    const int32_t pass3 = (height + 1) / 4;
    if (r < pass1)
        return r * 8;
    r -= pass1;
    if (r < pass2)
        return 4 + r * 8;
    r -= pass2;
    if (r < pass3)
        return 2 + r * 4;
    r -= pass3;
    return 1 + r * 2;
}

}  // namespace

void CheckAnimationLimits(const TAnimationInfo& info, int32_t framesDecoded, int32_t canvases)
{
    // Judged by the frames to be composed, but the message gives the file's whole count.
    if (framesDecoded > AnimationLimits::MaxFrames)
        throw ETooManyFrames(info.frames);
    EnsurePixelsWithinLimit(uint64_t(info.width), uint64_t(info.height));
    const uint64_t limit = PixelLimit::Current();
    const uint64_t pixels = uint64_t(info.width) * uint64_t(info.height);
    // A limit of 0 means there is none.
    if (limit != 0 && pixels * uint64_t(framesDecoded) > limit)
        throw EAnimationTooLarge(uint64_t(info.width), uint64_t(info.height), uint64_t(framesDecoded), limit);
    EnsureMemoryFor(pixels * 4 * uint64_t(canvases));
}

bool IsGifData(const uint8_t* data, size_t size)
{
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

TAnimationInfo ScanGif(const uint8_t* data, size_t size)
{
    return WalkGif(data, size, [](const TGifFrame&) {});
}

TAnimationInfo ComposeGifFrames(const uint8_t* data, size_t size, const TFrameDone& onFrame, int32_t upTo)
{
    std::vector<TGifFrame> frames;
    // The walk covers the whole file even when upTo is small, so info.frames is the full count and
    // broken block structure raises before the first callback.
    TAnimationInfo info = WalkGif(data, size, [&frames, upTo](const TGifFrame& frame) {
        // The descriptions alone, a few dozen bytes each; a file of more
        // frames than the limit is refused below before any is kept long.
        if (frames.size() < size_t(std::min(upTo, AnimationLimits::MaxFrames + 1)))
            frames.push_back(frame);
    });
    bool previousNeeded = false;
    // Only "restore to previous" needs a second canvas, so the memory check counts one only when a
    // kept frame asks for it.
    for (const TGifFrame& frame : frames)
        previousNeeded |= frame.disposal == 3;
    CheckAnimationLimits(info, std::min(info.frames, upTo), previousNeeded ? 2 : 1);

    const size_t w = size_t(info.width);
    const size_t h = size_t(info.height);
    std::vector<uint8_t> canvas(w * h * 4, 0);  // transparent, as browsers start
    std::vector<uint8_t> before;
    TByteReader in(data, size, Damaged);
    for (size_t f = 0; f < frames.size(); ++f) {
        const TGifFrame& frame = frames[f];
        // Saved before drawing, since this is the state to go back to after the frame has been
        // shown.
        if (frame.disposal == 3)
            before = canvas;
        in.Seek(frame.data);
        if (!frame.palette)
            Damaged();
        // 64 bits, because both sides can be up to 65535.
        const int64_t pixels = int64_t(frame.width) * frame.height;
        DecodeLzw(in, pixels, [&](int64_t i, uint8_t index) {
            // A transparent pixel leaves what earlier frames drew there.
            if (index == frame.transparent)
                return;
            const int32_t column = int32_t(i % frame.width);
            int32_t row = int32_t(i / frame.width);
            if (frame.interlaced)
                row = InterlacedRow(row, frame.height);
            const int64_t x = int64_t(frame.left) + column;
            const int64_t y = int64_t(frame.top) + row;
            // Left and top are unsigned in the file, so only the right and bottom edges need
            // cutting.
            if (x >= info.width || y >= info.height)
                return;
            uint8_t* p = &canvas[(size_t(y) * w + size_t(x)) * 4];
            if (index < frame.paletteSize) {
                const uint8_t* c = frame.palette + size_t(index) * 3;
                // The palette is red, green, blue; the canvas is blue, green, red.
                p[0] = c[2];
                p[1] = c[1];
                p[2] = c[0];
            } else {
                p[0] = p[1] = p[2] = 0;
            }
            p[3] = 255;
        });
        // Called before the disposal, which prepares the canvas for the next frame and must not
        // show in this one.
        onFrame(info, {int32_t(f), frame.delayMs, canvas.data()});
        if (frame.disposal == 2) {
            const int32_t x1 = std::min(info.width, frame.left + frame.width);
            const int32_t y1 = std::min(info.height, frame.top + frame.height);
            for (int32_t y = frame.top; y < y1; ++y)
                for (int32_t x = frame.left; x < x1; ++x)
                    std::memset(&canvas[(size_t(y) * w + size_t(x)) * 4], 0, 4);
        } else if (frame.disposal == 3) {
            // A swap is enough, as the drawn canvas is no longer needed and before is filled anew
            // when next used.
            canvas.swap(before);
        }
    }
    return info;
}

bool IsAnimatedWebpData(const uint8_t* data, size_t size)
{
    // Byte 20, the flags, is the last one read, hence at least 21 bytes; bytes 4 to 7 hold the
    // RIFF size and aren't compared.
    if (size < 21 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBPVP8X", 8) != 0)
        return false;
    return (data[20] & 0x02) != 0;  // the extended header's animation flag
}
