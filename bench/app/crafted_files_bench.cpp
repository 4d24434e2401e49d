// Files crafted to be small but costly, each through the command line
// (`korina export`, a fresh process) and through the window's load (the
// load command in a fresh process of this benchmark): wall time and peak
// memory of each, against an ordinary 12-megapixel photograph exported in
// the same run. The target: at the default limits no such file under 2 MB
// takes more than 10 s or 1 GB.
//
//   crafted_files_bench [--max-pixels N]   N for every run (0: no limit, as
//                                           before the limit; the largest
//                                           files are then left out)
//   crafted_files_bench window FILE        (the child: one load, its outcome)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CraftedFixtures.h"
#include "JpegFixtures.h"
#include "cli/ExportBatch.h"
#include "app/LoadCommand.h"
#include "engine/IJGJpeg.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "engine/PixelLimit.h"

extern "C" char** environ;

namespace {

constexpr double kTimeoutSeconds = 60;

struct TOutcome {
    double seconds = -1;  // -1: stopped at the timeout
    double peakMb = 0;
    int status = -1;
};

// Runs args with its standard error into `err`, stopped after the timeout.
TOutcome Run(std::vector<std::string> args, const std::string& err)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    TOutcome outcome;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return outcome;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage used{};
    bool stopped = false;
    while (wait4(pid, &status, WNOHANG, &used) == 0) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
            kTimeoutSeconds) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &used);
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.seconds = stopped ? -1 : seconds;
    outcome.peakMb = double(used.ru_maxrss) / 1024;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string FirstLine(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return {};
    char line[512] = {};
    if (!std::fgets(line, sizeof line, f))
        line[0] = 0;
    std::fclose(f);
    std::string text(line);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The child: the window's load of one file; its box's text on standard error.
int WindowLoad(int argc, char** argv, const char* file)
{
    QCoreApplication app(argc, argv);
    TPicture picture;
    TIJGJpeg decoder;
    decoder.SetOutputSettings(WindowOutputSettings());
    TLoadPorts ports;
    ports.ShowMessage = [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); };
    TLoadCommand load(picture, decoder, std::move(ports));
    load.BindDecoderEvents();
    try {
        return load.Load(file) ? 0 : 1;
    } catch (...) {
        std::fprintf(stderr, "%s\n",
                     TApplication::ReportText(TApplication::MessageOf(std::current_exception())).c_str());
        return 1;
    }
}

void Print(const char* what, const char* way, size_t bytes, const TOutcome& o, const TOutcome& reference,
           const std::string& line)
{
    const bool within = o.seconds >= 0 && o.seconds <= 10 && o.peakMb <= 1024;
    if (o.seconds < 0)
        std::printf("%-28s %-7s %8zu B  stopped after %.0f s, %7.1f MB so far  %s\n", what, way, bytes,
                    kTimeoutSeconds, o.peakMb, line.c_str());
    else
        std::printf("%-28s %-7s %8zu B  %7.2f s (%.2f x ref)  %7.1f MB (%.2f x ref)  status %d  %s  %s\n",
                    what, way, bytes, o.seconds, o.seconds / reference.seconds, o.peakMb,
                    o.peakMb / reference.peakMb, o.status, within ? "within target" : "PAST TARGET",
                    line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "window") == 0)
        return WindowLoad(argc, argv, argv[2]);
    std::string maxPixels;
    if (argc == 3 && std::strcmp(argv[1], "--max-pixels") == 0)
        maxPixels = argv[2];
    const bool noLimit = maxPixels == "0";
    if (!maxPixels.empty())
        setenv(PixelLimit::kVariable, maxPixels.c_str(), 1);
    else
        unsetenv(PixelLimit::kVariable);

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string err = folder + "err.txt";
    const std::string self = argv[0];

    struct TFile {
        const char* name;
        const char* file;
        std::function<crafted::TBytes()> bytes;
        bool heavy;  // left out without a limit: gigabytes and minutes
    };
    const TFile files[] = {
        {"PNG 20000² 1-bit", "a.png", [] { return crafted::BlankPng(20000, 20000); }, false},
        {"PNG 32768² 1-bit", "b.png", [] { return crafted::BlankPng(32768, 32768); }, true},
        {"TIFF 65535² 1-bit", "c.tiff", [] { return crafted::BlankTiff(65535, 65535); }, true},
        {"GIF 16000² screen, 1×1 frame", "d.gif", [] { return crafted::GifScreen(16000, 16000); }, false},
        {"JPEG 22600² 500 scans", "e.jpg", [] { return crafted::ProgressiveJpeg(22600, 22600, 500); }, false},
        {"JPEG 22600² 501 scans", "f.jpg", [] { return crafted::ProgressiveJpeg(22600, 22600, 501); }, false},
        // Under the default limit: the most scans a picture at the limit
        // keeps, and one more.
        {"JPEG 11585² 64 scans", "g.jpg", [] { return crafted::ProgressiveJpeg(11585, 11585, 64); }, false},
        {"JPEG 11585² 65 scans", "h.jpg", [] { return crafted::ProgressiveJpeg(11585, 11585, 65); }, false},
    };

    const std::string photo = folder + "photo.jpg";
    JpegFixtures::WriteFile(photo, JpegFixtures::MakeJpeg({.width = 4240, .height = 2832, .quality = 90}));
    const TOutcome reference =
        Run({KORINA_EXECUTABLE, "export", "-q", "-o", folder + "photo.html", photo}, err);
    std::printf("reference: korina export of a 12-megapixel photograph: %.2f s, %.1f MB\n", reference.seconds,
                reference.peakMb);
    std::printf("limit: %s\n\n", maxPixels.empty() ? "the default" : maxPixels.c_str());
    for (const TFile& f : files) {
        if (noLimit && f.heavy) {
            std::printf("%-28s left out without a limit\n", f.name);
            continue;
        }
        const crafted::TBytes bytes = f.bytes();
        const std::string path = folder + f.file;
        JpegFixtures::WriteFile(path, bytes);
        const TOutcome command =
            Run({KORINA_EXECUTABLE, "export", "-q", "-o", folder + "page.html", path}, err);
        Print(f.name, "export", bytes.size(), command, reference, FirstLine(err));
        const TOutcome window = Run({self, "window", path}, err);
        Print(f.name, "window", bytes.size(), window, reference, FirstLine(err));
    }
    return 0;
}
