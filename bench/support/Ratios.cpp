#include "bench/support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/RatioReporter.h"

namespace bench {
namespace {

// Keeps the real time per iteration of every run; with repetitions the median wins.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        m_times.Add(runs);
        ConsoleReporter::ReportRuns(runs);
    }
    const r8bench::RunTimes& Times() const { return m_times; }

private:
    r8bench::RunTimes m_times;
};

}  // namespace

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const Ratio& r : ratios) {
        double subject = 0, reference = 0;
        if (!reporter.Times().Find(r.subject, subject) || !reporter.Times().Find(r.reference, reference)) {
            std::printf("ratio %-40s not measured (%s / %s)\n", r.label.c_str(), r.subject.c_str(),
                        r.reference.c_str());
            continue;
        }
        const double ratio = (subject / r.subjectItems) / (reference / r.referenceItems);
        if (r.limit <= 0) {
            std::printf("ratio %-40s %7.3f  (printed, no goal)\n", r.label.c_str(), ratio);
            continue;
        }
        const bool ok = r.atLeast ? ratio >= r.limit : ratio <= r.limit;
        std::printf("ratio %-40s %7.3f  goal %s %.2f  %s\n", r.label.c_str(), ratio, r.atLeast ? ">=" : "<=", r.limit,
                    ok ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}

int RunInterleavedWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    // Before the command line's own flags, so one given there wins.
    args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
    args.push_back(nullptr);
    return RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), ratios);
}

}  // namespace bench
