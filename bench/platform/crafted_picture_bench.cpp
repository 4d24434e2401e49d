// Crafted files, small but costly to a reader that believes what they
// declare, through the picture reader: the time and the peak memory of each
// read, against a plain PNG of one pixel read the same way in the same run
// and against Qt's reader given the whole file (the way before the PNG
// chunk walk). Fails (status 1) when a crafted file gives another message
// than it should or takes more than 64 MiB.
//
//   crafted_picture_bench [rounds]   (default 3; Qt's whole-file read once)
#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Measure.h"
#include "PictureFixtures.h"
#include "engine/Exceptions.h"
#include "platform/PictureReader.h"
#include "engine/Streams.h"

namespace {

using picfix::TBytes;

struct TCrafted {
    const char* what;
    const char* format;
    TBytes bytes;
    std::string message;  // what the read must end with
};

// A PNG of one pixel whose text chunk declares 1.6 GB: 57 bytes.
TBytes HugeTextPng()
{
    TBytes png = picfix::Cut(picfix::Encode(picfix::Pattern(1, 1), "png"), 33);
    const uint32_t declared = 1600000000;
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(uint8_t(declared >> shift));
    const std::string rest("tEXtComment\0a few words", 23);
    png.insert(png.end(), rest.begin(), rest.begin() + 20);
    return png;
}

struct TFigures {
    double ms = 0;
    double peakMiB = 0;  // above the resident size before the read
    std::string outcome;
};

TFigures Ours(const TBytes& bytes, const char* format)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    stream.SetPosition(0);
    measure::ResetPeak();
    const long before = measure::StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    TFigures f;
    try {
        ReadPicture(stream, format);
        f.outcome = "read";
    } catch (const Exception& e) {
        f.outcome = e.Message();
    }
    f.ms = measure::Ms(start, std::chrono::steady_clock::now());
    f.peakMiB = double(measure::StatusKb("VmHWM") - before) / 1024;
    return f;
}

TFigures QtWhole(const TBytes& bytes, const char* format)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    measure::ResetPeak();
    const long before = measure::StatusKb("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    QImageReader reader(&buffer, format);
    reader.size();
    const QImage image = reader.read();
    TFigures f;
    f.ms = measure::Ms(start, std::chrono::steady_clock::now());
    f.peakMiB = double(measure::StatusKb("VmHWM") - before) / 1024;
    f.outcome = image.isNull() ? "refused" : "read";
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt's messages about the files are not the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string damaged = Messages::InvalidBitmap;
    const std::vector<TCrafted> crafted = {
        {"PNG, 57 bytes, a text chunk declaring 1.6 GB", "png", HugeTextPng(), damaged},
    };
    const TBytes plain = picfix::Encode(picfix::Pattern(1, 1), "png");
    bool ok = true;
    for (const TCrafted& c : crafted) {
        std::vector<double> ms, peak, plainMs;
        std::string outcome;
        for (int r = 0; r < rounds; ++r) {
            const TFigures f = Ours(c.bytes, c.format);
            ms.push_back(f.ms);
            peak.push_back(f.peakMiB);
            outcome = f.outcome;
            plainMs.push_back(Ours(plain, "png").ms);
        }
        const TFigures qt = QtWhole(c.bytes, c.format);
        const double peakMax = *std::max_element(peak.begin(), peak.end());
        std::printf("%s\n", c.what);
        std::printf("  ours:      %.3f ms (median of %d), peak +%.1f MiB, \"%s\"\n", measure::Median(ms),
                    rounds, peakMax, outcome.c_str());
        std::printf("  reference: a plain 1-pixel PNG, %.3f ms; ratio %.2f\n", measure::Median(plainMs),
                    measure::Median(ms) / measure::Median(plainMs));
        std::printf("  Qt's reader on the whole file: %.1f ms, peak +%.1f MiB, %s\n", qt.ms, qt.peakMiB,
                    qt.outcome.c_str());
        if (outcome != c.message || peakMax > 64) {
            std::printf("  FAILED: expected \"%s\" within 64 MiB\n", c.message.c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
