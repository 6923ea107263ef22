// A console reporter that, after the usual table, prints for every benchmark
// "BM_Our<Name>/<args>" the ratio of its time to "BM_Reference<Name>/<args>":
// how many times slower (> 1) or faster (< 1) our code is than the reference.
//
// With repetitions the ratio is the median of the pairs' ratios: the n-th
// repetition of one side over the n-th of the other, in the order they ran (next
// to each other where the repetitions alternate, see support/Ratios.h), so a
// stretch of load that meets one pair moves one ratio instead of one side's
// median. The same is printed for the processor time (of the benchmark's thread,
// or of the process where the benchmark says so), which a load changes far less
// than the real time, and the ratio of each side's median beside it. With
// --benchmark_report_aggregates_only only the medians are seen: they make the one pair.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace r8bench
{

inline double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// The median of the ratios a[n] / b[n] over the pairs both sides have; 0 when none.
inline double PairedMedian(const std::vector<double>& a, const std::vector<double>& b, std::size_t* pairs = nullptr)
{
    std::vector<double> ratios;
    for (std::size_t n = 0; n < std::min(a.size(), b.size()); ++n)
        if (b[n] > 0.0) ratios.push_back(a[n] / b[n]);
    if (pairs) *pairs = ratios.size();
    return Median(ratios);
}

// The real and processor time per iteration, in seconds, of every benchmark
// reported, by its name without an aggregate's suffix ("BM_OurFft/4096").
class RunTimes
{
public:
    using Run = benchmark::BenchmarkReporter::Run;

    void Add(const std::vector<Run>& runs)
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const double multiplier = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double seconds = run.GetAdjustedRealTime() / multiplier;
            // A manual time is the benchmark's own (a child process, a fixed
            // span): the bench thread's processor time says nothing of it.
            const double cpu =
                run.run_name.time_type.rfind("manual_time", 0) == 0 ? -1 : run.GetAdjustedCPUTime() / multiplier;
            Entry& entry = m_entries[run.run_name.str()];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    entry.median = seconds;
                    entry.cpuMedian = cpu;
                }
            } else {
                entry.repetitions.push_back(seconds);
                entry.cpu.push_back(cpu);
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

    // The real times of the repetitions seen, in the order they ran; without
    // them (aggregates only) the median alone.
    std::vector<double> Repetitions(const std::string& name) const
    {
        const auto it = m_entries.find(name);
        if (it == m_entries.end()) return {};
        if (it->second.repetitions.empty() && it->second.median >= 0) return {it->second.median};
        return it->second.repetitions;
    }

    // The processor times the same way; empty where the time was the
    // benchmark's own (manual).
    std::vector<double> CpuRepetitions(const std::string& name) const
    {
        const auto it = m_entries.find(name);
        if (it == m_entries.end()) return {};
        const Entry& entry = it->second;
        if (entry.repetitions.empty())
            return entry.cpuMedian >= 0 ? std::vector<double>{entry.cpuMedian} : std::vector<double>{};
        for (double cpu : entry.cpu)
            if (cpu < 0) return {};
        return entry.cpu;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& [name, entry] : m_entries)
            names.push_back(name);
        return names;
    }

private:
    struct Entry {
        double median = -1;
        double cpuMedian = -1;
        std::vector<double> repetitions;
        std::vector<double> cpu;
    };
    std::map<std::string, Entry> m_entries;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        m_times.Add(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %10s %10s %10s %6s\n", "ours / reference", "paired", "cpu", "medians", "pairs");
        for (const Ratio& r : Ratios()) {
            char cpu[16] = "-";
            if (r.cpu > 0) std::snprintf(cpu, sizeof cpu, "%.2f", r.cpu);
            std::printf("%-40s %10.2f %10s %10.2f %6zu\n", r.name.c_str(), r.paired, cpu, r.medians, r.pairs);
        }
    }

    struct Ratio {
        std::string name;   // "<Name>/<args>"
        double paired = 0;  // the median of the pairs' ratios of real time
        double cpu = 0;     // the same of processor time; 0 when not measured
        double medians = 0; // each side's median real time, one over the other
        std::size_t pairs = 0;
    };

    // Ours / reference, for every pair of benchmarks measured.
    std::vector<Ratio> Ratios() const
    {
        std::vector<Ratio> ratios;
        for (const std::string& name : m_times.Names()) {
            if (name.rfind("BM_Our", 0) != 0) continue;
            const std::string reference = "BM_Reference" + name.substr(6);
            double ourMedian = 0, referenceMedian = 0;
            if (!m_times.Find(name, ourMedian) || !m_times.Find(reference, referenceMedian) || referenceMedian <= 0.0)
                continue;
            Ratio r;
            r.name = name.substr(6);
            r.paired = PairedMedian(m_times.Repetitions(name), m_times.Repetitions(reference), &r.pairs);
            r.cpu = PairedMedian(m_times.CpuRepetitions(name), m_times.CpuRepetitions(reference));
            r.medians = ourMedian / referenceMedian;
            ratios.push_back(r);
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
