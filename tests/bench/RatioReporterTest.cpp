// The ratio table of the benchmarks: the median of the pairs' ratios (the n-th
// repetition of ours over the n-th of the reference), the same of processor time
// beside it, and the ratio of each side's median, whichever way Google Benchmark
// reports the repetitions.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"

namespace
{

using BenchRun = benchmark::BenchmarkReporter::Run;

// A run of 100 iterations taking `microseconds` each in real time and `cpu` (the
// real time when < 0) in processor time.
BenchRun Timed(const std::string& function, double microseconds, const char* aggregate = nullptr, double cpu = -1)
{
    BenchRun run;
    run.run_name.function_name = function;
    run.run_name.args = "64";
    run.iterations = 100;
    run.time_unit = benchmark::kMicrosecond;
    run.real_accumulated_time = microseconds * 1e-6 * 100;
    run.cpu_accumulated_time = (cpu < 0 ? microseconds : cpu) * 1e-6 * 100;
    if (aggregate) {
        run.run_type = BenchRun::RT_Aggregate;
        run.aggregate_name = aggregate;
    }
    return run;
}

BenchRun Manual(const std::string& function, double microseconds)
{
    BenchRun run = Timed(function, microseconds, nullptr, 0.01);
    run.run_name.time_type = "manual_time";
    return run;
}

struct Reported {
    const char* how;
    std::vector<std::vector<BenchRun>> calls; // one ReportRuns call each
    double paired;
    double cpu;
    double medians;
    std::size_t pairs;
};

TEST(RatioReporter, TakesTheRatioPairByPairWithTheProcessorTimeAndTheMediansBeside)
{
    const Reported cases[] = {
        {"one run each", {{Timed("BM_OurX", 30)}, {Timed("BM_ReferenceX", 10)}}, 3.0, 3.0, 3.0, 1},
        {"repetitions with their aggregates: pairs 2, 5, 7.5; the last repetition is no median",
         {{Timed("BM_OurX", 20), Timed("BM_OurX", 40), Timed("BM_OurX", 90), Timed("BM_OurX", 40, "mean"),
           Timed("BM_OurX", 40, "median"), Timed("BM_OurX", 5, "stddev")},
          {Timed("BM_ReferenceX", 10), Timed("BM_ReferenceX", 8), Timed("BM_ReferenceX", 12),
           Timed("BM_ReferenceX", 10, "median")}},
         5.0,
         5.0,
         4.0,
         3},
        {"aggregates only: the medians are the one pair",
         {{Timed("BM_OurX", 50, "mean"), Timed("BM_OurX", 45, "median", 20)},
          {Timed("BM_ReferenceX", 15, "median", 10), Timed("BM_ReferenceX", 1, "stddev")}},
         3.0,
         2.0,
         3.0,
         1},
        {"repetitions alternating, each reported alone: one pair slowed by a load",
         {{Timed("BM_OurX", 60, nullptr, 12)},
          {Timed("BM_ReferenceX", 10, nullptr, 10)},
          {Timed("BM_ReferenceX", 20, nullptr, 10)},
          {Timed("BM_OurX", 20, nullptr, 11)},
          {Timed("BM_OurX", 40, nullptr, 13)},
          {Timed("BM_ReferenceX", 50, nullptr, 10)}},
         1.0,
         1.2,
         2.0,
         3},
        {"a time of the benchmark's own has no processor time",
         {{Manual("BM_OurX", 30)}, {Manual("BM_ReferenceX", 20)}},
         1.5,
         0.0,
         1.5,
         1},
    };
    for (const Reported& c : cases) {
        SCOPED_TRACE(c.how);
        r8bench::RatioReporter reporter;
        std::ostringstream out, err;
        reporter.SetOutputStream(&out);
        reporter.SetErrorStream(&err);
        for (const auto& runs : c.calls)
            reporter.ReportRuns(runs);
        const auto ratios = reporter.Ratios();
        ASSERT_EQ(ratios.size(), 1u);
        EXPECT_EQ(ratios[0].name.substr(0, 4), "X/64");
        EXPECT_NEAR(ratios[0].paired, c.paired, 1e-9);
        EXPECT_NEAR(ratios[0].cpu, c.cpu, 1e-9);
        EXPECT_NEAR(ratios[0].medians, c.medians, 1e-9);
        EXPECT_EQ(ratios[0].pairs, c.pairs);
    }
}

TEST(RatioReporter, AFailedRunGivesNoRatio)
{
    r8bench::RatioReporter reporter;
    std::ostringstream out, err;
    reporter.SetOutputStream(&out);
    reporter.SetErrorStream(&err);
    BenchRun failed = Timed("BM_ReferenceX", 10);
    failed.error_occurred = true;
    reporter.ReportRuns({Timed("BM_OurX", 30)});
    reporter.ReportRuns({failed});
    EXPECT_TRUE(reporter.Ratios().empty());
}

} // namespace
