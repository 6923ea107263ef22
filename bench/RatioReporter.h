// A console reporter that, after the usual table, prints for every benchmark
// "BM_Our<Name>/<args>" the ratio of its time to "BM_Reference<Name>/<args>":
// how many times slower (> 1) or faster (< 1) our code is than the reference.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace r8bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %10s\n", "ours / reference", "ratio");
        for (const auto& [name, ours] : m_times) {
            if (name.rfind("BM_Our", 0) != 0)
                continue;
            const auto reference = m_times.find("BM_Reference" + name.substr(6));
            if (reference != m_times.end() && reference->second > 0.0)
                std::printf("%-40s %10.2f\n", name.substr(6).c_str(), ours / reference->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

inline int RunWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace r8bench
