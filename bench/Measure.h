// Small measuring helpers shared by the plain benchmark programs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <time.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern "C" char** environ;

namespace measure {

inline double Ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of the whole process so far: on a shared machine it is
// disturbed less by the others' work than the time by the clock.
inline double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The picture size and repetitions a benchmark takes as
// "[width height [repetitions]]"; a 24-megapixel photograph by default.
struct TPictureArgs {
    int width = 6000;
    int height = 4000;
    int repetitions = 5;
};

inline TPictureArgs PictureArgs(int argc, char** argv)
{
    TPictureArgs args;
    if (argc >= 3) {
        args.width = std::atoi(argv[1]);
        args.height = std::atoi(argv[2]);
    }
    if (argc >= 4)
        args.repetitions = std::max(1, std::atoi(argv[3]));
    return args;
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
inline long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// Resets the peak resident size, so that VmHWM measures what follows.
inline bool ResetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// Runs a program (args[0] is its path) and waits for it. Returns the
// wall-clock milliseconds, or -1 when it could not start or did not end
// with status 0; `usage`, when given, receives its resource use. With
// `standardOutput` its standard output goes to that file.
inline double RunProgram(std::vector<std::string> args, rusage* usage = nullptr,
                         const char* standardOutput = nullptr)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (standardOutput)
        posix_spawn_file_actions_addopen(&actions, 1, standardOutput, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage used{};
    wait4(pid, &status, 0, &used);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (usage)
        *usage = used;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace measure
