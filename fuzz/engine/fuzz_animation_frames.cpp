// libFuzzer target: arbitrary bytes as an animated GIF or WebP through the
// frame composer. It must end in a known error or in frames that agree
// with the scan of the same bytes: as many as it counted, each a canvas of
// the scanned size; composing the first frame alone gives the same first
// frame.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSetup.h"
#include "engine/AnimatedPicture.h"
#include "engine/Exceptions.h"
#include "engine/PixelLimit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small enough that no input takes long; large enough for the seeds.
    PixelLimit::Set(uint64_t(1) << 20);
    if (!IsGifData(data, size) && !IsAnimatedWebpData(data, size))
        return 0;
    TAnimationInfo scanned;
    try {
        scanned = ScanAnimation(data, size);
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    std::vector<uint8_t> first;
    int32_t count = 0;
    try {
        const TAnimationInfo info =
            ComposeFrames(data, size, [&](const TAnimationInfo& at, const TComposedFrame& f) {
                if (f.index != count++ || at.width != scanned.width || at.height != scanned.height ||
                    f.delayMs <= 0)
                    std::abort();
                if (f.index == 0)
                    first.assign(f.bgra, f.bgra + size_t(at.width) * size_t(at.height) * 4);
            });
        if (count != info.frames || info.frames != scanned.frames || info.plays != scanned.plays)
            std::abort();
    } catch (const EInvalidGraphic&) {
        return 0;
    } catch (const ETooManyFrames&) {
        return 0;
    } catch (const EAnimationTooLarge&) {
        return 0;
    } catch (const EPictureTooLarge&) {
        return 0;
    } catch (const EOutOfMemory&) {
        return 0;
    }
    // Anything else leaves the target: libFuzzer reports it as a crash.
    ComposeFrames(
        data, size,
        [&](const TAnimationInfo&, const TComposedFrame& f) {
            if (f.index != 0 || std::memcmp(f.bgra, first.data(), first.size()) != 0)
                std::abort();
        },
        1);
    return 0;
}
