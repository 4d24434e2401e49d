#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <unistd.h>

#include "BenchRatio.h"

BenchRatio::BenchRatio(std::string label_, std::string numerator_, std::string denominator_)
    : label(std::move(label_)), numerator(std::move(numerator_)), denominator(std::move(denominator_))
{
    All().push_back(*this);
}

std::vector<BenchRatio>& BenchRatio::All()
{
    static std::vector<BenchRatio> all;
    return all;
}

namespace {

// A benchmark's function name and arguments, without the decorations of
// repetitions, time type and the like ("BM_Write" or "BM_Write/99").
std::string Key(const benchmark::BenchmarkName& name)
{
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

// The console report, also keeping each benchmark's seconds per iteration:
// the median over repetitions when the benchmark repeats, else the mean.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that the report can be piped and read.
    RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            Times& t = times[Key(run.run_name)];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median" && run.aggregate_unit == benchmark::kTime)
                    t.median = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            } else {
                t.seconds += run.real_accumulated_time;
                t.iterations += double(run.iterations);
            }
        }
    }

    struct Times {
        double median = 0;
        double seconds = 0;
        double iterations = 0;
        double PerIteration() const
        {
            return median > 0 ? median : iterations > 0 ? seconds / iterations : 0;
        }
    };
    std::map<std::string, Times> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);

    for (const BenchRatio& r : BenchRatio::All()) {
        const auto n = reporter.times.find(r.numerator);
        const auto d = reporter.times.find(r.denominator);
        if (n == reporter.times.end() || d == reporter.times.end())
            continue;  // filtered out or failed
        const double nt = n->second.PerIteration();
        const double dt = d->second.PerIteration();
        if (nt <= 0 || dt <= 0)
            continue;
        std::printf("ratio %-40s %10.1f us / %10.1f us = %8.2f\n", r.label.c_str(), nt * 1e6, dt * 1e6,
                    nt / dt);
    }
    return 0;
}
