#include "bench/support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace bench {
namespace {

// Keeps the real time per iteration of every run; with repetitions the median wins.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    m_times[run.run_name.str()] = seconds;
                    m_fromMedian[run.run_name.str()] = true;
                }
                continue;
            }
            const std::string name = run.run_name.str();
            if (!m_fromMedian.count(name)) m_times[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& Times() const { return m_times; }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, bool> m_fromMedian;
};

}  // namespace

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const Ratio& r : ratios) {
        auto s = reporter.Times().find(r.subject);
        auto f = reporter.Times().find(r.reference);
        if (s == reporter.Times().end() || f == reporter.Times().end()) {
            std::printf("ratio %-40s not measured (%s / %s)\n", r.label.c_str(), r.subject.c_str(),
                        r.reference.c_str());
            continue;
        }
        const double ratio = (s->second / r.subjectItems) / (f->second / r.referenceItems);
        const bool ok = r.atLeast ? ratio >= r.limit : ratio <= r.limit;
        std::printf("ratio %-40s %7.3f  goal %s %.2f  %s\n", r.label.c_str(), ratio, r.atLeast ? ">=" : "<=", r.limit,
                    ok ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
