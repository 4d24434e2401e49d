/*
 * Decodes a BMP into three bytes a pixel through a buffer of one row. The reader fills that buffer
 * after ScanLine returns, so a row is converted only at the next ScanLine or the closing Flush.
 * The result is built in a local picture and moved out at the end, so a failed read leaves the
 * caller's picture alone.
 */
#include "web/engine/BmpPicture.h"

#include <cstring>

#include "engine/BmpDecode.h"

namespace {

// The reader's rows, each turned into the picture's order once the reader
// has filled it.
class TPicturePixels final : public IBmpPixels {
public:
    explicit TPicturePixels(TWebPicture& target) : target_(target) {}

    void Allocate(int width, int height, TBmpPixelForm form) override
    {
        form_ = form;
        AllocatePicture(target_, width, height, 3);
        // Bgr24 rows are padded to a multiple of four bytes: width 5 needs 15, so 16.
        row_.resize(form == TBmpPixelForm::Bgr24 ? (size_t(width) * 3 + 3) & ~size_t(3) : size_t(width) * 4);
    }
    uint8_t* ScanLine(int y) override
    {
        // Must come first, as the same buffer is handed out again.
        Flush();
        pending_ = y;
        return row_.data();
    }
    // The last row handed out goes into the picture.
    void Flush()
    {
        if (pending_ < 0)
            return;
        uint8_t* d = target_.Row(pending_);
        const uint8_t* s = row_.data();
        if (form_ == TBmpPixelForm::Bgr24) {
            for (int32_t x = 0; x < target_.width; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        } else {
            for (int32_t x = 0; x < target_.width; ++x, s += 4, d += 3) {
                uint32_t v;
                std::memcpy(&v, s, 4);  // 0xFFRRGGBB
                d[0] = uint8_t(v >> 16);
                d[1] = uint8_t(v >> 8);
                d[2] = uint8_t(v);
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

}  // namespace

bool ReadBmpPicture(TStream& stream, TWebPicture& into)
{
    TWebPicture picture;
    TPicturePixels pixels(picture);
    if (!ReadBmpPixels(stream, pixels))
        return false;
    // No ScanLine follows the last row, so without this it would never reach the picture.
    pixels.Flush();
    into = std::move(picture);
    return true;
}
