// 16-bit pictures at the pixel limit (11585 x 11585, RGBA, about 1 MB each
// as PNG and as TIFF) through the picture reader: the peak memory of each
// read against the bytes of the one 8-bit picture it gives, in the same
// run, and Qt's reader on the same bytes (the PNG's way before our reader).
// Our PNG reader brings the rows to 8 bits as it goes; a TIFF is still
// Qt's 64-bit picture and our copy, which the memory guard counts before
// the read (it refuses such a TIFF early where the memory is short). Fails
// (status 1) when the PNG needs more than 1.25 times its 8-bit picture.
//
//   sixteen_bit_bench
#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <cstdio>
#include <string>

#include "CraftedFixtures.h"
#include "Measure.h"
#include "engine/Exceptions.h"
#include "platform/PictureReader.h"
#include "engine/PixelLimit.h"
#include "engine/Streams.h"

namespace {

struct TFigures {
    double peakMiB = 0;  // above the resident size before the read
    std::string outcome;
};

template <class F>
TFigures Peak(F read)
{
    measure::ResetPeak();
    const long before = measure::StatusKb("VmRSS");
    TFigures f;
    try {
        f.outcome = read() ? "read" : "refused";
    } catch (const Exception& e) {
        f.outcome = e.Message();
    }
    f.peakMiB = double(measure::StatusKb("VmHWM") - before) / 1024;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const uint32_t side = 11585;
    static_assert(uint64_t(11585) * 11585 <= PixelLimit::kDefault);
    const double pictureMiB = double(side) * side * 4 / (1 << 20);
    bool ok = true;
    for (const auto& [what, format, bytes] :
         {std::tuple{"PNG, 16-bit RGBA", "png", crafted::BlankPng16(side, side)},
          std::tuple{"TIFF, 16-bit RGBA", "tiff", crafted::BlankTiff16(side, side)}}) {
        const TFigures ours = Peak([&] {
            TMemoryStream stream;
            stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
            stream.SetPosition(0);
            return !ReadPicture(stream, format).isNull();
        });
        const TFigures qt = Peak([&] {
            QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
            QBuffer buffer(&data);
            QImageReader reader(&buffer, format);
            reader.setAllocationLimit(0);
            return !reader.read().isNull();
        });
        std::printf("%s, %u x %u, %.1f MB\n", what, side, side, double(bytes.size()) / 1e6);
        std::printf("  ours: peak +%.0f MiB, %.2f times the 8-bit picture's %.0f MiB, %s\n", ours.peakMiB,
                    ours.peakMiB / pictureMiB, pictureMiB, ours.outcome.c_str());
        std::printf("  Qt's reader alone: peak +%.0f MiB, %.2f times, %s\n", qt.peakMiB,
                    qt.peakMiB / pictureMiB, qt.outcome.c_str());
        if (std::string(format) == "png" && ours.peakMiB > 1.25 * pictureMiB) {
            std::printf("  FAILED: more than 1.25 times the picture\n");
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
