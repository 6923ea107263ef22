// The ratio table of the benchmarks is taken from the median of the repetitions,
// whichever way Google Benchmark reports them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"

namespace {

using BenchRun = benchmark::BenchmarkReporter::Run;

BenchRun Timed(const std::string& function, double microseconds, const char* aggregate = nullptr)
{
    BenchRun run;
    run.run_name.function_name = function;
    run.run_name.args = "64";
    run.iterations = 100;
    run.time_unit = benchmark::kMicrosecond;
    run.real_accumulated_time = microseconds * 1e-6 * 100;
    run.cpu_accumulated_time = run.real_accumulated_time;
    if (aggregate) {
        run.run_type = BenchRun::RT_Aggregate;
        run.aggregate_name = aggregate;
    }
    return run;
}

struct Reported {
    const char* how;
    std::vector<std::vector<BenchRun>> calls;  // one ReportRuns call each
    double ratio;
};

TEST(RatioReporter, TakesTheRatioFromTheMedians)
{
    const Reported cases[] = {
        {"one run each", {{Timed("BM_OurX", 30)}, {Timed("BM_ReferenceX", 10)}}, 3.0},
        {"repetitions with their aggregates; the last repetition is no median",
         {{Timed("BM_OurX", 20), Timed("BM_OurX", 40), Timed("BM_OurX", 90), Timed("BM_OurX", 40, "mean"),
           Timed("BM_OurX", 40, "median"), Timed("BM_OurX", 5, "stddev")},
          {Timed("BM_ReferenceX", 10), Timed("BM_ReferenceX", 8), Timed("BM_ReferenceX", 12),
           Timed("BM_ReferenceX", 10, "median")}},
         4.0},
        {"aggregates only", {{Timed("BM_OurX", 50, "mean"), Timed("BM_OurX", 45, "median")},
                             {Timed("BM_ReferenceX", 15, "median"), Timed("BM_ReferenceX", 1, "stddev")}},
         3.0},
        {"repetitions interleaved, each reported alone, no aggregate",
         {{Timed("BM_OurX", 60)}, {Timed("BM_ReferenceX", 10)}, {Timed("BM_OurX", 20)}, {Timed("BM_ReferenceX", 20)},
          {Timed("BM_OurX", 40)}, {Timed("BM_ReferenceX", 50)}},
         2.0},
    };
    for (const Reported& c : cases) {
        SCOPED_TRACE(c.how);
        r8bench::RatioReporter reporter;
        std::ostringstream out, err;
        reporter.SetOutputStream(&out);
        reporter.SetErrorStream(&err);
        for (const auto& runs : c.calls) reporter.ReportRuns(runs);
        const auto ratios = reporter.Ratios();
        ASSERT_EQ(ratios.size(), 1u);
        EXPECT_EQ(ratios[0].first, "X/64");
        EXPECT_NEAR(ratios[0].second, c.ratio, 1e-9);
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

}  // namespace
