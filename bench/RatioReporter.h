// A console reporter that, after the usual table, prints for every benchmark
// "BM_Our<Name>/<args>" the ratio of its time to "BM_Reference<Name>/<args>":
// how many times slower (> 1) or faster (< 1) our code is than the reference.
//
// With repetitions a benchmark's time is the median of its repetitions (Google
// Benchmark's own median when it reports one, as it does with
// --benchmark_report_aggregates_only; else the median of the repetitions seen),
// never whichever repetition came last.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace r8bench {

// The real time per iteration, in seconds, of every benchmark reported, by its
// name without an aggregate's suffix ("BM_OurFft/4096").
class RunTimes {
public:
    using Run = benchmark::BenchmarkReporter::Run;

    void Add(const std::vector<Run>& runs)
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Entry& entry = m_entries[run.run_name.str()];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") entry.median = seconds;
            } else {
                entry.repetitions.push_back(seconds);
            }
        }
    }

    // False when the benchmark gave no time (not run, or failed).
    bool Find(const std::string& name, double& seconds) const
    {
        const auto it = m_entries.find(name);
        if (it == m_entries.end()) return false;
        const Entry& entry = it->second;
        if (entry.median >= 0) {
            seconds = entry.median;
            return true;
        }
        if (entry.repetitions.empty()) return false;
        std::vector<double> sorted = entry.repetitions;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t half = sorted.size() / 2;
        seconds = sorted.size() % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
        return true;
    }

    // The real times of the repetitions seen, in the order they ran.
    std::vector<double> Repetitions(const std::string& name) const
    {
        const auto it = m_entries.find(name);
        return it == m_entries.end() ? std::vector<double>{} : it->second.repetitions;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& [name, entry] : m_entries) names.push_back(name);
        return names;
    }

private:
    struct Entry {
        double median = -1;
        std::vector<double> repetitions;
    };
    std::map<std::string, Entry> m_entries;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        m_times.Add(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %10s\n", "ours / reference", "ratio");
        for (const auto& [name, ratio] : Ratios())
            std::printf("%-40s %10.2f\n", name.c_str(), ratio);
    }

    // "<Name>/<args>" and ours / reference, for every pair measured.
    std::vector<std::pair<std::string, double>> Ratios() const
    {
        std::vector<std::pair<std::string, double>> ratios;
        for (const std::string& name : m_times.Names()) {
            if (name.rfind("BM_Our", 0) != 0) continue;
            double ours = 0, reference = 0;
            if (m_times.Find(name, ours) && m_times.Find("BM_Reference" + name.substr(6), reference) &&
                reference > 0.0)
                ratios.emplace_back(name.substr(6), ours / reference);
        }
        return ratios;
    }

    const RunTimes& Times() const { return m_times; }

private:
    RunTimes m_times;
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
