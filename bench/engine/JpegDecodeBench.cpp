// Decoding a 24-megapixel photograph-like JPEG into an in-memory BMP with
// TIJGJpeg, against djpeg -bmp writing the same BMP (the peer doing the same
// work) and a bare libjpeg loop that only reads the scanlines (the floor).
// Prints the times, both ratios and the decode's peak memory.
//
//   jpeg_decode_bench [width height [repetitions]]
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "JpegFixtures.h"
#include "engine/IJGJpeg.h"
#include "engine/internal/JpegGuard.h"
#include "Measure.h"
#include "engine/Streams.h"

using namespace JpegFixtures;
using Clock = std::chrono::steady_clock;
using namespace measure;

namespace {

// Measured on the steady clock, so a change of the system's time during a run does not shift the
// result.
double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Adds user and system time, whole seconds and microseconds separately: 1 s 500000 us of user time
// and 0 s 250000 us of system time give 1 + 750000 / 1e6 = 1.75.
double CpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall-clock and processor time (user + system) of one run.
struct TTimes {
    double wall = 0;
    double cpu = 0;
};

// Starts on construction. Stop only takes differences and leaves the stored start alone, so a
// second call would measure from the same start again.
class TStopwatch {
public:
    // The wall clock is read before getrusage here and after it in Stop, so the wall interval
    // encloses the processor interval. RUSAGE_SELF counts the threads of the whole process, so cpu
    // can exceed wall when several work at once.
    TStopwatch() : start_(Clock::now()) { getrusage(RUSAGE_SELF, &usage_); }
    TTimes Stop() const
    {
        rusage now{};
        getrusage(RUSAGE_SELF, &now);
        return {Seconds(start_), CpuSeconds(now) - CpuSeconds(usage_)};
    }

private:
    Clock::time_point start_;
    rusage usage_{};
};

// Reads every scanline into one row and does nothing else.
TTimes BareDecode(const TBytes& jpeg)
{
    const TStopwatch watch;
    jpeg_decompress_struct cinfo{};
    TThrowingErrors errors;
    // libjpeg reports errors through the handler in cinfo, even those of jpeg_create_decompress,
    // so the handler has to be in place before that call.
    errors.AttachTo(&cinfo);
    JpegGuard(&cinfo, [&] { jpeg_create_decompress(&cinfo); });
    std::vector<JSAMPLE> row;
    JpegGuard(&cinfo, [&] {
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
    });
    // The output size is settled by jpeg_start_decompress, so the row is sized after it. A line of
    // 6000 pixels with 3 components needs 18000 samples.
    row.resize(size_t(cinfo.output_width) * size_t(cinfo.output_components));
    JpegGuard(&cinfo, [&] {
        JSAMPROW rows[1] = {row.data()};
        // jpeg_read_scanlines advances output_scanline by the lines it delivered, which is what
        // ends the loop. jpeg_finish_decompress treats unread lines as an error, so the loop has
        // to reach the last one.
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows, 1);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
    });
    return watch.Stop();
}

struct TComponentRun {
    TTimes times;
    int64_t bmpSize = 0;
    long peakKb = -1;      // VmHWM during the decode
    long baselineKb = -1;  // VmRSS before it
};

// Runs one decode with the streams and events set up outside the timed part. bmpSize comes from
// OnFinish and stays 0 if that event does not fire; both memory figures stay -1 unless the peak
// was asked for and ResetPeak succeeded.
TComponentRun ComponentDecode(const TBytes& jpeg, bool measurePeak)
{
    TComponentRun run;
    TIJGJpeg component;
    component.InputStream = ToStream(jpeg).release();
    component.OutputStream = new TMemoryStream;
    component.OnFinish = [&](TComponent*) { run.bmpSize = component.OutputStream->Size(); };
    component.OnError = [](TComponent*, const std::string& text) {
        std::fprintf(stderr, "decoder: %s\n", text.c_str());
    };
    // The streams exist by now, so what they already hold counts in the baseline and not as the
    // decode's own memory. The peak has to be reset before the decode, or VmHWM would still show
    // an earlier high point.
    if (measurePeak && ResetPeak())
        run.baselineKb = StatusKb("VmRSS");
    const TStopwatch watch;
    component.Decode();
    run.times = watch.Stop();
    if (run.baselineKb >= 0)
        run.peakKb = StatusKb("VmHWM");
    return run;
}

struct TPeerRun {
    TTimes times;
    long maxRssKb = 0;
};

// Runs djpeg once as a program of its own and throws if RunProgram returns a negative time. The
// milliseconds are divided by 1000 because TTimes holds seconds.
TPeerRun Djpeg(const std::string& djpeg, const std::string& in, const std::string& out)
{
    rusage usage{};
    const double ms = RunProgram({djpeg, "-bmp", "-outfile", out, in}, &usage);
    if (ms < 0)
        throw std::runtime_error("djpeg failed");
    TPeerRun run;
    run.times = {ms / 1000, CpuSeconds(usage)};
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto [width, height, repetitions] = PictureArgs(argc, argv);
#ifdef KORINA_DJPEG
    const std::string djpeg = KORINA_DJPEG;
#else
    // Without a configured path the string stays empty, which skips the peer runs in the loop and
    // the peer lines in the report.
    const std::string djpeg;
#endif

    std::printf("making a %d x %d photograph-like JPEG ...\n", width, height);
    const TBytes jpeg = MakeJpeg({.width = width, .height = height, .quality = 90});
    QTemporaryDir dir;
    const std::string in = dir.filePath("in.jpg").toStdString();
    const std::string out = dir.filePath("out.bmp").toStdString();
    WriteFile(in, jpeg);
    std::printf("JPEG %zu bytes\n", jpeg.size());

    // Peak memory first, in a process that has not yet held a big picture.
    const TComponentRun first = ComponentDecode(jpeg, true);

    std::vector<double> bare, component, peer, bareCpu, componentCpu, peerCpu;
    long peerRss = 0;
    for (int i = 0; i < repetitions; ++i) {
        // The contenders take turns within each repetition, so a slow spell of the machine falls
        // on all of them and disturbs the ratios less.
        const TTimes b = BareDecode(jpeg);
        bare.push_back(b.wall);
        bareCpu.push_back(b.cpu);
        const TTimes c = ComponentDecode(jpeg, false).times;
        component.push_back(c.wall);
        componentCpu.push_back(c.cpu);
        if (!djpeg.empty()) {
            const TPeerRun p = Djpeg(djpeg, in, out);
            peer.push_back(p.times.wall);
            peerCpu.push_back(p.times.cpu);
            // Keeps the largest peak of the runs, whereas the times are reported as medians.
            peerRss = std::max(peerRss, p.maxRssKb);
        }
    }

    // Medians of wall-clock time and of processor time (user + system; less
    // disturbed by other work on the machine).
    std::printf("BMP %lld bytes; medians of %d runs\n", static_cast<long long>(first.bmpSize), repetitions);
    std::printf("                      wall ms   cpu ms\n");
    const double tBare = Median(bare), cBare = Median(bareCpu);
    const double tComponent = Median(component), cComponent = Median(componentCpu);
    std::printf("bare libjpeg loop    %8.1f %8.1f\n", tBare * 1000, cBare * 1000);
    std::printf("TIJGJpeg.Decode      %8.1f %8.1f   %.2f / %.2f x bare\n", tComponent * 1000,
                cComponent * 1000, tComponent / tBare, cComponent / cBare);
    if (!peer.empty()) {
        const double tPeer = Median(peer), cPeer = Median(peerCpu);
        std::printf("djpeg -bmp           %8.1f %8.1f   %.2f / %.2f x bare\n", tPeer * 1000, cPeer * 1000,
                    tPeer / tBare, cPeer / cBare);
        std::printf("component / djpeg    %.2f wall, %.2f cpu (target at most 1.0)\n", tComponent / tPeer,
                    cComponent / cPeer);
        std::printf("djpeg peak RSS       %ld KiB\n", peerRss);
    } else {
        std::printf("djpeg not found: no peer timing\n");
    }
    // A peak of -1 means it was not measured, and a size of 0 would make the ratio below divide by
    // zero.
    if (first.peakKb >= 0 && first.bmpSize > 0) {
        // The figures are in KiB: a baseline of 102400 and a peak of 242400 give 140000 * 1024 =
        // 143360000 bytes, printed as 136.7 MiB, or 1.99 x a BMP of 72000000 bytes.
        const double peak = double(first.peakKb - first.baselineKb) * 1024.0;
        std::printf(
            "decode peak memory  %.1f MiB over the %.1f MiB before it = %.2f x BMP "
            "(target at most 2.1)\n",
            peak / 1048576.0, first.baselineKb / 1024.0, peak / double(first.bmpSize));
    } else {
        std::printf("peak memory not measured (/proc/self/clear_refs not writable)\n");
    }
    return 0;
}
