// Loading the decoder's BMP into a bitmap: a 24-megapixel 24-bit picture
// (6000 × 4000) made in memory, read by TBitmap from a memory stream and, as
// the reference, by Qt's own reader from the same bytes, in the same run.
// Also the peak memory of each load against the BMP's size, measured in a
// child process each so that nothing else counts.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/internal/BmpFormat.h"
#include "platform/Graphics.h"
#include "engine/Streams.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kRuns = 7;

// The BMP as the JPEG decoder writes it: 54-byte header, bottom-up rows.
void MakeBmp(TMemoryStream& out)
{
    using namespace BmpFormat;
    constexpr uint32_t kHeaderSize = kFileHeaderSize + kInfoHeaderSize;
    const uint32_t rowBytes = uint32_t(RowStride(kWidth, 24));
    const uint32_t size = kHeaderSize + rowBytes * kHeight;
    out.Reserve(size);
    uint8_t header[kHeaderSize] = {kSignature[0], kSignature[1]};
    uint8_t* const info = header + kFileHeaderSize;
    Put32(header + FileHeader::kFileSize, size);
    Put32(header + FileHeader::kDataOffset, kHeaderSize);
    Put32(info + InfoHeader::kSize, kInfoHeaderSize);
    Put32(info + InfoHeader::kWidth, kWidth);
    Put32(info + InfoHeader::kHeight, kHeight);
    Put16(info + InfoHeader::kPlanes, 1);
    Put16(info + InfoHeader::kBitCount, 24);
    out.WriteBuffer(header, sizeof header);
    std::vector<uint8_t> row(rowBytes, 0);
    for (int r = 0; r < kHeight; ++r) {
        for (int x = 0; x < kWidth; ++x) {
            row[size_t(x) * 3] = uint8_t(x + r);
            row[size_t(x) * 3 + 1] = uint8_t(x * 3 ^ r);
            row[size_t(x) * 3 + 2] = uint8_t(r * 7);
        }
        out.WriteBuffer(row.data(), int32_t(rowBytes));
    }
    out.SetPosition(0);
}

QImage ReadWithQt(const TMemoryStream& bmp)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bmp.Memory()), qsizetype(bmp.Size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

double Millis(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs one load in a child process and returns its peak memory above what
// the child held before it made the BMP, in bytes (or -1).
double PeakAboveStart(bool withQt)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const long before = ResidentKb();
        double peak = -1;
        {
            TMemoryStream bmp;
            MakeBmp(bmp);
            if (withQt) {
                const QImage image = ReadWithQt(bmp);
                if (image.isNull())
                    _exit(1);
            } else {
                TBitmap bitmap;
                bitmap.LoadFromStream(bmp);
            }
            struct rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            peak = double(usage.ru_maxrss - before) * 1024.0;
        }
        if (write(fds[1], &peak, sizeof peak) != sizeof peak)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double peak = -1;
    if (pid < 0 || read(fds[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return peak;
}

}  // namespace

int main()
{
    // Peaks first, while this process is still small.
    const double peakOwn = PeakAboveStart(false);
    const double peakQt = PeakAboveStart(true);

    TMemoryStream bmp;
    MakeBmp(bmp);
    const double mb = double(bmp.Size()) / 1e6;

    std::vector<double> own, qt;
    for (int i = 0; i < kRuns; ++i) {
        own.push_back(Millis([&] {
            bmp.SetPosition(0);
            TBitmap bitmap;
            bitmap.LoadFromStream(bmp);
        }));
        qt.push_back(Millis([&] {
            if (ReadWithQt(bmp).isNull())
                std::fprintf(stderr, "Qt could not read the BMP\n");
        }));
    }

    // The same file through a file stream, as the picture loader reads it.
    std::vector<double> file;
    QTemporaryFile temp;
    if (temp.open()) {
        temp.write(reinterpret_cast<const char*>(bmp.Memory()), qint64(bmp.Size()));
        temp.close();
        for (int i = 0; i < kRuns; ++i)
            file.push_back(Millis([&] {
                TFileStream stream(temp.fileName().toStdString(), fmOpenRead);
                TBitmap bitmap;
                bitmap.LoadFromStream(stream);
            }));
    }

    std::sort(own.begin(), own.end());
    std::sort(qt.begin(), qt.end());
    std::sort(file.begin(), file.end());
    std::printf("BMP load, %d x %d, 24 bits, %.1f MB; median of %d runs\n", kWidth, kHeight, mb, kRuns);
    std::printf("  TBitmap from the memory stream      %8.1f ms\n", own[kRuns / 2]);
    std::printf("  QImageReader on the same bytes      %8.1f ms\n", qt[kRuns / 2]);
    std::printf("  ratio TBitmap / QImageReader        %8.2f\n", own[kRuns / 2] / qt[kRuns / 2]);
    if (!file.empty())
        std::printf("  TBitmap from a file stream          %8.1f ms  (%.2f x QImageReader)\n",
                    file[kRuns / 2], file[kRuns / 2] / qt[kRuns / 2]);
    std::printf("Peak memory while making and loading the BMP, against the BMP's size\n");
    std::printf("  TBitmap                             %8.1f MB = %.2f x BMP\n", peakOwn / 1e6,
                peakOwn / 1e6 / mb);
    std::printf("  QImageReader                        %8.1f MB = %.2f x BMP\n", peakQt / 1e6,
                peakQt / 1e6 / mb);
    return 0;
}
