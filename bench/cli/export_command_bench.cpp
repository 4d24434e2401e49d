// `korina export` as scripts run it, each run a fresh process: wall time
// (median of several runs) and peak memory (the child's maximum resident
// size), side by side with the tools people use for the same job.
//
//   export_command_bench compare [width height [repetitions]]
//     one photograph-like JPEG (24 megapixels by default), 99 cells wide:
//     korina export --whole -n 99 against jp2a --width=99 --colors --html,
//     img2txt -W 99 -f html and convert -scale 99x99, where installed
//   export_command_bench batch [pictures [width height [repetitions]]]
//     64 photographs of 12 megapixels by default: -j 1 against -j 2
//   export_command_bench look-alike [width height [repetitions]]
//     one photograph of a megapixel by default: --look-alike against the
//     plain page, on white and on black, one picture and a batch of eight
//     with -j 8 (one ink grid for the batch)
//   export_command_bench threads [pictures [width height [repetitions]]]
//     64 photographs of 2 megapixels by default: the processor time of one
//     batch with -j 8 against eight processes with -j 1, an eighth of the
//     pictures each, run at the same time
// KORINA=path measures another build of the program.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "JpegFixtures.h"
#include "Measure.h"

extern char** environ;

using namespace JpegFixtures;
using namespace measure;

namespace {

// A photograph to the encoder: smooth gradients, edges and fine noise,
// quality 90, colour sampled 4:2:0.
TBytes Photograph(int width, int height)
{
    return MakeJpeg({.width = width, .height = height, .quality = 90});
}

std::string Found(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates)
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    return {};
}

// The machine's load average over the last minute: other work on it
// takes the cores a second thread would use.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string oneMinute;
    in >> oneMinute;
    return oneMinute.empty() ? "?" : oneMinute;
}

// The program measured: this build's, or another build's named by KORINA
// (to compare two builds with the same benchmark).
std::string Korina()
{
    const char* other = std::getenv("KORINA");
    return other != nullptr && *other != 0 ? other : KORINA_EXECUTABLE;
}

struct TTool {
    std::string name;
    std::vector<std::string> args;  // args[0] is the program; empty when it is not installed
    std::string standardOutput;     // where its standard output goes
    std::vector<double> ms;
    std::vector<double> cpuMs;  // processor time, user and system
    long maxRssKb = 0;
    bool failed = false;
};

// A child's maximum resident size as wait4 gives it counts the memory of
// the process it was started from (the kernel keeps the larger of the two
// across the exec), and this program holds a photograph. So every tool runs
// under GNU time, a small process, which reports its child's own peak.
const std::string& GnuTime()
{
    static const std::string path = Found({"/usr/bin/time"});
    return path;
}

void RunOnce(TTool& tool, const std::string& peakFile)
{
    if (tool.args.empty() || tool.failed)
        return;
    std::vector<std::string> args = tool.args;
    if (!GnuTime().empty())
        args.insert(args.begin(), {GnuTime(), "-f", "%M", "-o", peakFile});
    rusage usage{};
    const double ms =
        RunProgram(args, &usage, tool.standardOutput.empty() ? nullptr : tool.standardOutput.c_str());
    if (ms < 0) {
        tool.failed = true;
        return;
    }
    tool.ms.push_back(ms);
    tool.cpuMs.push_back(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
    long peakKb = usage.ru_maxrss;
    if (!GnuTime().empty()) {
        std::ifstream in(peakFile);
        in >> peakKb;
    }
    tool.maxRssKb = std::max(tool.maxRssKb, peakKb);
}

std::string Range(const std::vector<double>& v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f-%.0f", *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return text;
}

void Print(const TTool& tool, const TTool* reference)
{
    if (tool.args.empty()) {
        std::printf("%-44s not installed\n", tool.name.c_str());
        return;
    }
    if (tool.failed || tool.ms.empty()) {
        std::printf("%-44s failed\n", tool.name.c_str());
        return;
    }
    std::printf("%-36s %6.0f ms (%s), processor %4.0f ms, %6.1f MiB", tool.name.c_str(), Median(tool.ms),
                Range(tool.ms).c_str(), Median(tool.cpuMs), double(tool.maxRssKb) / 1024.0);
    if (reference && reference != &tool && !reference->ms.empty())
        std::printf("   %.2f x time, %.2f x processor, %.2f x memory",
                    Median(tool.ms) / Median(reference->ms), Median(tool.cpuMs) / Median(reference->cpuMs),
                    double(tool.maxRssKb) / double(reference->maxRssKb));
    std::printf("\n");
}

int Compare(int argc, char** argv)
{
    const TPictureArgs args = PictureArgs(argc, argv);
    const int repetitions = argc >= 4 ? args.repetitions : 7;
    QTemporaryDir dir;
    const std::string photo = dir.filePath("photo.jpg").toStdString();
    std::printf("making a %d x %d photograph-like JPEG ...\n", args.width, args.height);
    const TBytes jpeg = Photograph(args.width, args.height);
    WriteFile(photo, jpeg);
    std::printf("JPEG %.1f MiB; medians of %d runs, peak = the program's maximum resident size%s\n",
                double(jpeg.size()) / 1048576.0, repetitions,
                GnuTime().empty() ? " (no GNU time: with this program's)" : "");

    const std::string korina = Korina();
    const std::string jp2a = Found({"/usr/bin/jp2a", "/usr/local/bin/jp2a"});
    const std::string img2txt = Found({"/usr/bin/img2txt"});
    const std::string convert = Found({"/usr/bin/convert"});  // ImageMagick's own
    const std::string out = dir.filePath("out").toStdString();

    std::vector<TTool> tools;
    tools.push_back({"korina export --whole -n 99",
                     {korina, "export", "-q", "--whole", "-n", "99", "-o", out + ".html", photo}});
    tools.push_back(
        {"korina export --whole -n 99 -j 1",
         {korina, "export", "-q", "-j", "1", "--whole", "-n", "99", "-o", out + "1.html", photo}});
    tools.push_back({"jp2a --width=99 --colors --html",
                     jp2a.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{jp2a, "--width=99", "--colors", "--html",
                                                             "--output=" + out + ".jp2a.html", photo}});
    tools.push_back({"img2txt -W 99 -f html",
                     img2txt.empty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{img2txt, "-W", "99", "-f", "html", photo},
                     out + ".caca.html"});
    tools.push_back({"convert -scale 99x99",
                     convert.empty()
                         ? std::vector<std::string>{}
                         : std::vector<std::string>{convert, photo, "-scale", "99x99", out + ".png"}});

    // Round by round, so that every tool meets the machine in the same
    // states; one round first to warm the file cache and the programs.
    const std::string peak = dir.filePath("peak").toStdString();
    const std::string loadBefore = LoadAverage();
    for (TTool& tool : tools)
        RunOnce(tool, peak);
    for (TTool& tool : tools) {
        tool.ms.clear();
        tool.cpuMs.clear();
    }
    for (int r = 0; r < repetitions; ++r)
        for (TTool& tool : tools)
            RunOnce(tool, peak);

    const TTool* jp2aTool = &tools[2];
    std::printf("load average before: %s, after: %s; ratios against %s\n", loadBefore.c_str(),
                LoadAverage().c_str(), jp2aTool->name.c_str());
    for (const TTool& tool : tools)
        Print(tool, jp2aTool->ms.empty() ? nullptr : jp2aTool);
    if (!jp2aTool->ms.empty() && !tools[0].ms.empty())
        std::printf(
            "korina / jp2a: %.2f x wall time (target at most 0.75), %.2f x with one thread, %.2f x "
            "processor time with one thread; korina peak %.1f MiB (target at most 32)\n",
            Median(tools[0].ms) / Median(jp2aTool->ms), Median(tools[1].ms) / Median(jp2aTool->ms),
            Median(tools[1].cpuMs) / Median(jp2aTool->cpuMs), double(tools[0].maxRssKb) / 1024.0);
    return 0;
}

int Batch(int argc, char** argv)
{
    const int pictures = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 64;
    TPictureArgs args{4240, 2832, 3};  // 12 megapixels
    if (argc >= 4) {
        args.width = std::atoi(argv[2]);
        args.height = std::atoi(argv[3]);
    }
    if (argc >= 5)
        args.repetitions = std::max(1, std::atoi(argv[4]));

    QTemporaryDir dir;
    std::printf("making %d photograph-like JPEGs of %d x %d ...\n", pictures, args.width, args.height);
    // One picture written under every name: the decode costs the same, the
    // files are as many as in a real batch.
    const TBytes jpeg = Photograph(args.width, args.height);
    std::vector<std::string> names;
    for (int i = 0; i < pictures; ++i) {
        names.push_back(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)).toStdString());
        WriteFile(names.back(), jpeg);
    }
    const std::string korina = Korina();
    const auto command = [&](const char* jobs, const char* folder) {
        std::vector<std::string> a = {
            korina,    "export", "-q", "-j", jobs,
            "--whole", "-n",     "99", "-o", dir.filePath(QString::fromLatin1(folder)).toStdString() + "/"};
        a.insert(a.end(), names.begin(), names.end());
        return a;
    };
    TTool one{"korina export -j 1, the batch", command("1", "one")};
    TTool two{"korina export -j 2, the batch", command("2", "two")};
    TTool single{"korina export -j 1, one picture",
                 {korina, "export", "-q", "-j", "1", "--whole", "-n", "99", "-o",
                  dir.filePath(QStringLiteral("single.html")).toStdString(), names[0]}};
    const std::string peak = dir.filePath("peak").toStdString();
    const std::string loadBefore = LoadAverage();
    RunOnce(single, peak);  // warms the file cache
    single.ms.clear();
    single.cpuMs.clear();
    for (int r = 0; r < args.repetitions; ++r) {
        RunOnce(one, peak);
        RunOnce(two, peak);
        RunOnce(single, peak);
    }
    std::printf(
        "medians of %d runs, peak = the program's maximum resident size; load average before: %s, "
        "after: %s\n",
        args.repetitions, loadBefore.c_str(), LoadAverage().c_str());
    Print(one, nullptr);
    Print(two, &one);
    Print(single, nullptr);
    if (!one.ms.empty() && !two.ms.empty() && single.maxRssKb > 0)
        std::printf(
            "-j 2 is %.2f x faster than -j 1 (target at least 1.7); -j 2 peak %.1f MiB = %.2f x one "
            "picture's %.1f MiB (target at most 2 x 1.1 = 2.2)\n",
            Median(one.ms) / Median(two.ms), double(two.maxRssKb) / 1024.0,
            double(two.maxRssKb) / double(single.maxRssKb), double(single.maxRssKb) / 1024.0);
    return 0;
}

// The same page plain and with 見た目の色, in fresh processes taken in turns.
int LookAlike(int argc, char** argv)
{
    TPictureArgs args{1224, 816, 15};  // a megapixel
    if (argc >= 3) {
        args.width = std::atoi(argv[1]);
        args.height = std::atoi(argv[2]);
    }
    if (argc >= 4)
        args.repetitions = std::max(1, std::atoi(argv[3]));
    QTemporaryDir dir;
    const TBytes jpeg = Photograph(args.width, args.height);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)).toStdString());
        WriteFile(names.back(), jpeg);
    }
    const std::string korina = Korina();
    const std::string out = dir.filePath("out").toStdString();
    std::vector<TTool> tools;
    for (const char* background : {"#FFFFFF", "#000000"}) {
        const std::string b = background;
        tools.push_back({"plain on " + b,
                         {korina, "export", "-q", "-j", "1", "--whole", "-n", "99", "--background", b, "-o",
                          out + ".html", names[0]}});
        tools.push_back({"見た目の色 on " + b,
                         {korina, "export", "-q", "-j", "1", "--whole", "-n", "99", "--background", b,
                          "--look-alike", "-o", out + ".html", names[0]}});
        std::vector<std::string> batch = {korina, "export", "-q",           "-j", "8",  "--whole",
                                          "-n",   "99",     "--background", b,    "-o", out + "/"};
        batch.insert(batch.end(), names.begin(), names.end());
        tools.push_back({"8 pictures, -j 8, plain on " + b, batch});
        batch.insert(batch.begin() + 2, "--look-alike");
        tools.push_back({"8 pictures, -j 8, 見た目の色 on " + b, batch});
    }
    QDir().mkpath(QString::fromStdString(out));
    const std::string peak = dir.filePath("peak").toStdString();
    const std::string loadBefore = LoadAverage();
    for (TTool& tool : tools)
        RunOnce(tool, peak);
    for (TTool& tool : tools) {
        tool.ms.clear();
        tool.cpuMs.clear();
    }
    for (int r = 0; r < args.repetitions; ++r)
        for (TTool& tool : tools)
            RunOnce(tool, peak);
    std::printf("%d x %d photograph, 99 cells, ●; medians of %d runs; load average before: %s, after: %s\n",
                args.width, args.height, args.repetitions, loadBefore.c_str(), LoadAverage().c_str());
    for (size_t i = 0; i < tools.size(); i += 2) {
        Print(tools[i], nullptr);
        Print(tools[i + 1], &tools[i]);
    }
    std::printf("見た目の色 / plain, one picture (target at most 1.1): %.2f on white, %.2f on black\n",
                Median(tools[1].ms) / Median(tools[0].ms), Median(tools[5].ms) / Median(tools[4].ms));
    return 0;
}

// Runs the commands at the same time; the sum of their processor times, or
// -1 when one fails.
double RunTogetherCpuMs(const std::vector<std::vector<std::string>>& commands, double* wallMs)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (const auto& command : commands) {
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        children.push_back(pid);
    }
    double cpuMs = 0;
    bool failed = false;
    for (const pid_t pid : children) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            failed = true;
        cpuMs += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    *wallMs = Ms(start, std::chrono::steady_clock::now());
    return failed ? -1 : cpuMs;
}

// A batch's threads against separate processes doing the same work at the
// same time: what the threads' sharing of one process costs.
int Threads(int argc, char** argv)
{
    const int pictures = argc >= 2 ? std::max(8, std::atoi(argv[1]) / 8 * 8) : 64;
    TPictureArgs args{1728, 1152, 5};  // 2 megapixels
    if (argc >= 4) {
        args.width = std::atoi(argv[2]);
        args.height = std::atoi(argv[3]);
    }
    if (argc >= 5)
        args.repetitions = std::max(1, std::atoi(argv[4]));
    QTemporaryDir dir;
    const TBytes jpeg = Photograph(args.width, args.height);
    std::vector<std::string> names;
    for (int i = 0; i < pictures; ++i) {
        names.push_back(dir.filePath(QStringLiteral("photo%1.jpg").arg(i)).toStdString());
        WriteFile(names.back(), jpeg);
    }
    const std::string korina = Korina();
    const auto command = [&](const char* jobs, const std::string& folder, size_t from, size_t to) {
        QDir().mkpath(QString::fromStdString(folder));
        std::vector<std::string> a = {korina,    "export", "-q", "-j", jobs,
                                      "--whole", "-n",     "99", "-o", folder + "/"};
        a.insert(a.end(), names.begin() + long(from), names.begin() + long(to));
        return a;
    };
    const std::vector<std::vector<std::string>> threads = {
        command("8", dir.filePath("threads").toStdString(), 0, names.size())};
    std::vector<std::vector<std::string>> processes;
    for (size_t i = 0; i < 8; ++i)
        processes.push_back(command("1", dir.filePath(QStringLiteral("p%1").arg(i)).toStdString(),
                                    i * names.size() / 8, (i + 1) * names.size() / 8));
    const std::string loadBefore = LoadAverage();
    std::vector<double> threadCpu, processCpu, threadWall, processWall, serialCpu;
    double wall = 0;
    RunTogetherCpuMs(threads, &wall);  // warms the file cache
    for (int r = 0; r < args.repetitions; ++r) {
        const double t = RunTogetherCpuMs(threads, &wall);
        threadWall.push_back(wall);
        const double p = RunTogetherCpuMs(processes, &wall);
        processWall.push_back(wall);
        if (t < 0 || p < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        threadCpu.push_back(t);
        processCpu.push_back(p);
        // The same eight one after another: no other of them beside each.
        double serial = 0;
        for (const auto& one : processes)
            serial += RunTogetherCpuMs({one}, &wall);
        serialCpu.push_back(serial);
    }
    std::printf(
        "%d photographs of %d x %d, 99 cells; medians of %d runs; load average before: %s, after: %s\n",
        pictures, args.width, args.height, args.repetitions, loadBefore.c_str(), LoadAverage().c_str());
    std::printf("one process, -j 8:            processor %7.0f ms (%s), clock %6.0f ms\n", Median(threadCpu),
                Range(threadCpu).c_str(), Median(threadWall));
    std::printf("eight processes, -j 1 each:   processor %7.0f ms (%s), clock %6.0f ms\n", Median(processCpu),
                Range(processCpu).c_str(), Median(processWall));
    std::printf("the eight one after another:  processor %7.0f ms (%s)\n", Median(serialCpu),
                Range(serialCpu).c_str());
    const auto ratio = [](const char* what, const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size(); ++i)
            ratios.push_back(a[i] / b[i]);
        std::printf("processor time, %s: %.3f (runs %.3f-%.3f)\n", what, Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    };
    ratio("threads / processes at the same time", threadCpu, processCpu);
    ratio("threads / processes one after another", threadCpu, serialCpu);
    ratio("processes at the same time / one after another", processCpu, serialCpu);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc >= 2 ? argv[1] : "compare";
    if (mode == "batch")
        return Batch(argc - 1, argv + 1);
    if (mode == "compare")
        return Compare(argc - 1, argv + 1);
    if (mode == "look-alike")
        return LookAlike(argc - 1, argv + 1);
    if (mode == "threads")
        return Threads(argc - 1, argv + 1);
    std::fprintf(stderr, "usage: export_command_bench compare|batch|look-alike|threads [...]\n");
    return 2;
}
