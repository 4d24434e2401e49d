// Loading a 24-megapixel JPEG into the window end to end: from the moment the
// load command has its file name (the open dialog answered and gone) until
// the image view holds the picture. References, measured in the same run on the same
// file: djpeg -bmp writing the BMP, and a bare QImageReader load (what a Qt
// image viewer does). Also the longest time the window goes without
// processing its pending messages during the load, and the load's peak
// memory against the BMP's size (in a fresh process, so nothing else counts),
// for a first load and for a load that replaces a picture. And the time of a
// full repaint of the view's visible area showing the loaded picture,
// against the same repaint of a plain top-down copy of it. Times are given
// by the clock and in processor time, which the other work on a shared
// machine disturbs less. And the load of the same picture stored on its
// side with an Exif orientation tag for a quarter turn, which the view shows
// upright, against the file without the tag, loads taken in turns.
//
//   window_load_bench [width height [repetitions]]
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QDialog>
#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ExifFixtures.h"
#include "JpegFixtures.h"
#include "Measure.h"
#include "app/MainWindow.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/Image.h"
#include "platform/LargeImage.h"
#include "engine/LargeMemory.h"
#include "platform/ScrollBox.h"

extern char** environ;

using Clock = std::chrono::steady_clock;
using namespace measure;
using namespace JpegFixtures;

namespace {

struct TLoad {
    double ms = -1;          // name given -> picture in the view
    double cpuMs = -1;       // the same in processor time, all threads
    double longestGap = -1;  // longest stretch without processing messages
    bool loaded = false;
};

// One load through the load button, the open dialog answered with `path`.
TLoad LoadThroughWindow(TForm1& form, const QString& path, int width, int height)
{
    TLoad load;
    Clock::time_point start;
    double cpuStart = 0;
    ModalHook = [&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        files.selectFile(path);
        dialog.accept();
        // The load starts once the dialog is gone: its tear-down is not
        // part of the decode.
        QObject::connect(&dialog, &QObject::destroyed, [&] {
            start = Clock::now();
            cpuStart = ProcessCpuMs();
        });
        return dialog.result();
    };
    // A timer due at every chance: it fires whenever pending messages are
    // processed, so the gaps between its firings are the times the window
    // could not react.
    std::vector<Clock::time_point> ticks;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
    ticker.start();
    form.Button1->click();
    const Clock::time_point end = Clock::now();
    load.cpuMs = ProcessCpuMs() - cpuStart;
    ticker.stop();
    ModalHook = nullptr;

    load.ms = Ms(start, end);
    Clock::time_point previous = start;
    double longest = 0;
    for (const Clock::time_point& t : ticks) {
        if (t < start)
            continue;
        longest = std::max(longest, Ms(previous, t));
        previous = t;
    }
    load.longestGap = std::max(longest, Ms(previous, end));
    TPicture& picture = form.Image1->Picture();
    load.loaded = picture.Width() == width && picture.Height() == height;
    return load;
}

struct TRun {
    double ms = -1;
    double cpuMs = -1;
};

TRun Djpeg(const std::string& djpeg, const std::string& in, const std::string& out)
{
    rusage usage{};
    TRun run;
    run.ms = RunProgram({djpeg, "-bmp", "-outfile", out, in}, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return run;
}

double QtReader(const QString& path)
{
    const auto start = Clock::now();
    QImageReader reader(path);
    reader.setAllocationLimit(0);
    const QImage image = reader.read();
    const double ms = Ms(start, Clock::now());
    return image.isNull() ? -1 : ms;
}

// Child mode: two loads of the same file in a fresh window, the second
// replacing the picture of the first; prints for each the peak above the
// resident size before the first load, in bytes, one line each.
int PeakChild(const char* path, int width, int height)
{
    TForm1 form;
    Form1 = &form;
    form.show();
    QCoreApplication::processEvents();
    ResetPeak();
    const long before = StatusKb("VmRSS");
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            ResetPeak();
        const TLoad load = LoadThroughWindow(form, QString::fromLocal8Bit(path), width, height);
        const long peak = StatusKb("VmHWM");
        if (!load.loaded || before < 0 || peak < 0)
            return 1;
        std::printf("%ld\n", (peak - before) * 1024);
    }
    Form1 = nullptr;
    return 0;
}

struct TPeaks {
    double first = -1;
    double replacing = -1;
};

TPeaks PeaksThroughChild(const char* self, const std::string& path, int width, int height)
{
    std::vector<std::string> args = {self, "--peak", path, std::to_string(width), std::to_string(height)};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    char buffer[64];
    for (ssize_t n; started == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(fds[0]);
    if (started != 0)
        return {};
    int status = 0;
    waitpid(pid, &status, 0);
    TPeaks peaks;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
        return peaks;
    char* next = nullptr;
    peaks.first = std::strtod(text.c_str(), &next);
    peaks.replacing = std::strtod(next, nullptr);
    return peaks;
}

// Milliseconds per call of `work`, in `batches` batches of `perBatch`
// calls: by the clock, and in processor time of the whole process (Qt may
// spread a large drawing over threads), which the other work on a shared
// machine disturbs less.
struct TTimes {
    std::vector<double> wall;
    std::vector<double> cpu;
};

TTimes TimePerCall(int batches, int perBatch, const std::function<void()>& work)
{
    work();  // warm up
    TTimes times;
    for (int b = 0; b < batches; ++b) {
        const auto start = Clock::now();
        const double cpuStart = ProcessCpuMs();
        for (int i = 0; i < perBatch; ++i)
            work();
        times.cpu.push_back((ProcessCpuMs() - cpuStart) / perBatch);
        times.wall.push_back(Ms(start, Clock::now()) / perBatch);
    }
    return times;
}

// A full repaint of the scroll box's visible area, painted and handed to
// the display.
TTimes RepaintTimes(TForm1& form, int batches)
{
    QWidget* area = form.ScrollBox1->Contents();
    return TimePerCall(batches, 40, [area] { area->repaint(); });
}

// Drawing the bitmap into a screen-sized canvas, its middle shown: what a
// large view would cost.
TTimes ScreenDrawTimes(const TBitmap& bitmap, int batches)
{
    QImage canvas(1920, 1080, QImage::Format_RGB32);
    const int x = -(bitmap.Width() - canvas.width()) / 2;
    const int y = -(bitmap.Height() - canvas.height()) / 2;
    QPainter painter(&canvas);
    painter.setClipRect(canvas.rect());
    return TimePerCall(batches, 10, [&] { bitmap.Draw(painter, x, y); });
}

}  // namespace

int main(int argc, char** argv)
{
    // The file dialog keeps its history in Qt's settings: the run's own
    // folder, not the user's (the peak's children inherit it).
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    TQtApplication app(argc, argv);
    Application().SetTitle("korina");
    Application().OnShowException = [](const std::string& text) {
        std::fprintf(stderr, "error report: %s\n", text.c_str());
    };
    if (argc == 5 && std::strcmp(argv[1], "--peak") == 0)
        return PeakChild(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));

    const auto [width, height, repetitions] = PictureArgs(argc, argv);
#ifdef KORINA_DJPEG
    const std::string djpeg = KORINA_DJPEG;
#else
    const std::string djpeg;
#endif

    QTemporaryDir dir;
    const std::string in = dir.filePath("photo.jpg").toStdString();
    const std::string out = dir.filePath("photo.bmp").toStdString();
    const TJpegOptions options{.width = width, .height = height, .quality = 90};
    WriteFile(in, MakeJpeg(options));
    const std::string turnedIn = dir.filePath("turned.jpg").toStdString();
    WriteFile(turnedIn, ExifFixtures::JpegWithApp1(ExifFixtures::ExifBlock({.orientation = 6}), options));
    const double bmpBytes = 54.0 + double((width * 3 + 3) & ~3) * height;
    std::printf("Loading a %d x %d JPEG (%.1f MB as BMP) into the window; medians of %d runs\n", width,
                height, bmpBytes / 1e6, repetitions);

    // The peaks vary with what the system gives back when: a few children.
    std::vector<double> firstPeaks, replacingPeaks, turnedPeaks;
    for (int i = 0; i < 3; ++i) {
        const TPeaks peaks = PeaksThroughChild(argv[0], in, width, height);
        if (peaks.first > 0 && peaks.replacing > 0) {
            firstPeaks.push_back(peaks.first / bmpBytes);
            replacingPeaks.push_back(peaks.replacing / bmpBytes);
        }
        const TPeaks turned = PeaksThroughChild(argv[0], turnedIn, height, width);
        if (turned.first > 0)
            turnedPeaks.push_back(turned.first / bmpBytes);
    }

    TForm1 form;
    Form1 = &form;
    form.show();
    QCoreApplication::processEvents();

    std::vector<double> window, windowCpu, gaps, peer, peerCpu, qt;
    for (int i = 0; i < repetitions; ++i) {
        const TLoad load = LoadThroughWindow(form, QString::fromStdString(in), width, height);
        if (!load.loaded) {
            std::fprintf(stderr, "the window did not load the picture\n");
            return 1;
        }
        window.push_back(load.ms);
        windowCpu.push_back(load.cpuMs);
        gaps.push_back(load.longestGap);
        if (!djpeg.empty()) {
            const TRun run = Djpeg(djpeg, in, out);
            peer.push_back(run.ms);
            peerCpu.push_back(run.cpuMs);
        }
        qt.push_back(QtReader(QString::fromStdString(in)));
    }

    // Turned and plain in turns, so that a disturbance from outside falls
    // on both alike; the plain picture is loaded last, for what follows.
    std::vector<double> plainLoads, plainCpu, turnedLoads, turnedCpu, turnedGaps;
    for (int i = 0; i < repetitions; ++i) {
        const TLoad turned = LoadThroughWindow(form, QString::fromStdString(turnedIn), height, width);
        const TLoad plain = LoadThroughWindow(form, QString::fromStdString(in), width, height);
        if (!turned.loaded || !plain.loaded) {
            std::fprintf(stderr, "the window did not load the picture\n");
            return 1;
        }
        turnedLoads.push_back(turned.ms);
        turnedCpu.push_back(turned.cpuMs);
        turnedGaps.push_back(turned.longestGap);
        plainLoads.push_back(plain.ms);
        plainCpu.push_back(plain.cpuMs);
    }

    // The view as loaded, then the same picture as a plain top-down copy
    // (drawn through the bitmap itself, so it reads the same either way).
    TPicture& picture = form.Image1->Picture();
    const auto* loaded = dynamic_cast<const TBitmap*>(picture.Graphic());
    if (!loaded) {
        std::fprintf(stderr, "the view holds no bitmap\n");
        return 1;
    }
    const int batches = 3 * repetitions;
    const TTimes repaint = RepaintTimes(form, batches);
    const TTimes screen = ScreenDrawTimes(*loaded, batches);
    auto plain = std::make_unique<TBitmap>();
    {
        QImage copy = NewBgr24Image(width, height);  // in large pages, as the view's own
        QPainter painter(&copy);
        loaded->Draw(painter, 0, 0);
        painter.end();
        plain->SetImage(std::move(copy));
    }
    picture.SetGraphic(std::move(plain));
    const TTimes plainRepaint = RepaintTimes(form, batches);
    const TTimes plainScreen = ScreenDrawTimes(*dynamic_cast<const TBitmap*>(picture.Graphic()), batches);
    Form1 = nullptr;

    // The spread too: on a virtual machine the first touch of memory that
    // the host has taken back costs a lot, and lands on one run or another.
    const auto spread = [](const std::vector<double>& v) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        return std::to_string(int(*low + 0.5)) + "-" + std::to_string(int(*high + 0.5)) + " ms";
    };
    const auto fineSpread = [](const std::vector<double>& v, const char* unit) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        char text[64];
        std::snprintf(text, sizeof text, "%.2f-%.2f%s", *low, *high, unit);
        return std::string(text);
    };
    const double w = Median(window);
    std::printf("  load button -> picture in the view  %8.1f ms  (runs %s)\n", w, spread(window).c_str());
    if (!peer.empty()) {
        const double p = Median(peer);
        std::printf("  djpeg -bmp on the same file         %8.1f ms  (runs %s)\n", p, spread(peer).c_str());
        std::printf("  ratio window load / djpeg           %8.2f  (target at most 0.5)\n", w / p);
        std::printf("  the same in processor time          %8.1f ms / %.1f ms = %.2f\n", Median(windowCpu),
                    Median(peerCpu), Median(windowCpu) / Median(peerCpu));
    }
    const double q = Median(qt);
    std::printf("  QImageReader on the same file       %8.1f ms  (runs %s)\n", q, spread(qt).c_str());
    std::printf("  ratio window load / QImageReader    %8.2f  (target at most 1.0)\n", w / q);
    std::printf("  longest time without processing messages during a load %.1f ms (target at most 50)\n",
                *std::max_element(gaps.begin(), gaps.end()));
    std::printf("  load with the tag for a quarter turn %8.1f ms  (runs %s)\n", Median(turnedLoads),
                spread(turnedLoads).c_str());
    std::printf("  the same file without the tag       %8.1f ms  (runs %s)\n", Median(plainLoads),
                spread(plainLoads).c_str());
    std::printf("  ratio turned / plain                %8.2f  (target at most 1.1)\n",
                Median(turnedLoads) / Median(plainLoads));
    std::printf("  the same in processor time          %8.1f ms / %.1f ms = %.2f\n", Median(turnedCpu),
                Median(plainCpu), Median(turnedCpu) / Median(plainCpu));
    std::printf("  longest time without processing messages during a turned load %.1f ms\n",
                *std::max_element(turnedGaps.begin(), turnedGaps.end()));
    if (!turnedPeaks.empty())
        std::printf("  peak memory of a first turned load  %8.2f x BMP  (children %s)\n", Median(turnedPeaks),
                    fineSpread(turnedPeaks, "").c_str());
    if (!firstPeaks.empty()) {
        std::printf("  peak memory of a first load         %8.2f x BMP  (children %s; target at most 1.3)\n",
                    Median(firstPeaks), fineSpread(firstPeaks, "").c_str());
        std::printf("  peak memory of a load replacing one %8.2f x BMP  (children %s; target at most 2.3)\n",
                    Median(replacingPeaks), fineSpread(replacingPeaks, "").c_str());
    } else {
        std::printf("  peak memory not measured\n");
    }
    const auto times = [&](const char* what, const TTimes& t) {
        std::printf("  %-35s %8.3f ms  (batches %s), processor %.3f ms (%s)\n", what, Median(t.wall),
                    fineSpread(t.wall, " ms").c_str(), Median(t.cpu), fineSpread(t.cpu, " ms").c_str());
    };
    times("repaint of the view's visible area", repaint);
    times("the same, a top-down copy shown", plainRepaint);
    std::printf("  ratio repaint / top-down copy       %8.2f, processor %.2f\n",
                Median(repaint.wall) / Median(plainRepaint.wall),
                Median(repaint.cpu) / Median(plainRepaint.cpu));
    times("drawing a 1920 x 1080 area", screen);
    times("the same, the top-down copy", plainScreen);
    std::printf("  ratio drawing / top-down copy       %8.2f, processor %.2f\n",
                Median(screen.wall) / Median(plainScreen.wall), Median(screen.cpu) / Median(plainScreen.cpu));
    return 0;
}
