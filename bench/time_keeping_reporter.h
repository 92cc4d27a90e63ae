// A console reporter for Google Benchmark that prints the table as usual and keeps each run's real time per
// iteration, in nanoseconds, by benchmark name ("BM_Name/arg"), for the ratios a benchmark prints after it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimeKeepingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    // The time per iteration of a run, or 0 when it did not run.
    double Nanoseconds(const std::string& name) const
    {
        const auto it = m_nanoseconds.find(name);
        return it == m_nanoseconds.end() ? 0.0 : it->second;
    }

private:
    static double NanosecondsPer(benchmark::TimeUnit unit)
    {
        switch (unit)
        {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1.0;
        }
    }

    std::map<std::string, double> m_nanoseconds;
};

// The whole run of a benchmark program that prints ratios after its table: takes Google Benchmark's flags,
// runs what they select through a TimeKeepingReporter and hands that to print_ratios. The exit code: 1 when
// flags are left that Google Benchmark does not know (nothing runs then), else 0.
inline int RunBenchmarksWithRatios(int& argc, char** argv, void (*print_ratios)(const TimeKeepingReporter&))
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter);
    benchmark::Shutdown();
    return 0;
}
