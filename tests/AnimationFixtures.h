// Animated GIFs written byte by byte for the tests, the fuzz seeds and the
// benchmarks: frames of palette indexes with their place, delay, disposal
// and transparent index, coded without compression (a clear code before the
// table would grow), which every decoder reads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace animfix {

struct TRgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct TFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indexes;  // width × height, row by row
    int delay = 0;                 // hundredths of a second
    int disposal = 0;              // 0 or 1 none, 2 background, 3 previous
    int transparent = -1;          // the transparent index, or none
    bool damaged = false;          // a code the table cannot have yet, in the middle
    bool control = true;           // a graphic control extension before it
};

// One frame filled with one index.
inline TFrame Filled(int left, int top, int width, int height, uint8_t index, int delay = 10)
{
    TFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indexes.assign(size_t(width) * size_t(height), index);
    f.delay = delay;
    return f;
}

class TBits {
public:
    void Put(int code, int size)
    {
        acc_ |= uint32_t(code) << count_;
        count_ += size;
        while (count_ >= 8) {
            bytes.push_back(char(acc_ & 0xFF));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    void Flush()
    {
        if (count_ > 0)
            bytes.push_back(char(acc_ & 0xFF));
        acc_ = 0;
        count_ = 0;
    }
    std::string bytes;

private:
    uint32_t acc_ = 0;
    int count_ = 0;
};

inline void Word(std::string& out, int v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// A GIF89a of a width × height screen, a 256-colour global palette (the
// given colours, black after them), the frames in order; with loops >= 0 a
// NETSCAPE2.0 loop count; without trailer when `trailer` is false.
inline std::string Gif(int width, int height, const std::vector<TRgb>& colours,
                       const std::vector<TFrame>& frames, int loops = -1, bool trailer = true)
{
    std::string out = "GIF89a";
    Word(out, width);
    Word(out, height);
    out += char(0xF7);  // a global palette of 256 colours
    out += char(0);
    out += char(0);
    for (int i = 0; i < 256; ++i) {
        const TRgb c = i < int(colours.size()) ? colours[size_t(i)] : TRgb{};
        out += char(c.r);
        out += char(c.g);
        out += char(c.b);
    }
    if (loops >= 0) {
        out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
        Word(out, loops);
        out += char(0);
    }
    for (const TFrame& f : frames) {
        if (f.control) {
            out += "\x21\xF9\x04";
            out += char((f.disposal & 7) << 2 | (f.transparent >= 0 ? 1 : 0));
            Word(out, f.delay);
            out += char(f.transparent >= 0 ? f.transparent : 0);
            out += char(0);
        }
        out += char(0x2C);
        Word(out, f.left);
        Word(out, f.top);
        Word(out, f.width);
        Word(out, f.height);
        out += char(0);
        out += char(8);  // LZW minimum code size
        TBits bits;
        bits.Put(256, 9);
        int sinceClear = 0;
        for (size_t i = 0; i < f.indexes.size(); ++i) {
            if (f.damaged && i == f.indexes.size() / 2) {
                bits.Put(256, 9);
                bits.Put(500, 9);  // no such code after a clear
            }
            bits.Put(f.indexes[i], 9);
            if (++sinceClear == 254) {
                bits.Put(256, 9);
                sinceClear = 0;
            }
        }
        bits.Put(257, 9);
        bits.Flush();
        for (size_t at = 0; at < bits.bytes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, bits.bytes.size() - at);
            out += char(n);
            out += bits.bytes.substr(at, n);
        }
        out += char(0);
    }
    if (trailer)
        out += char(0x3B);
    return out;
}

}  // namespace animfix
