#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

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

// The console report, also keeping each benchmark's seconds per iteration
// (summed over repetitions).
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            Total& t = totals[run.run_name.str()];
            t.seconds += run.real_accumulated_time;
            t.iterations += double(run.iterations);
        }
    }

    struct Total {
        double seconds = 0;
        double iterations = 0;
    };
    std::map<std::string, Total> totals;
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

    for (const BenchRatio& r : BenchRatio::All()) {
        const auto n = reporter.totals.find(r.numerator);
        const auto d = reporter.totals.find(r.denominator);
        if (n == reporter.totals.end() || d == reporter.totals.end() || d->second.seconds <= 0)
            continue;  // filtered out or failed
        const double nt = n->second.seconds / n->second.iterations;
        const double dt = d->second.seconds / d->second.iterations;
        std::printf("ratio %-40s %10.1f us / %10.1f us = %8.2f\n", r.label.c_str(), nt * 1e6,
                    dt * 1e6, nt / dt);
    }
    return 0;
}
