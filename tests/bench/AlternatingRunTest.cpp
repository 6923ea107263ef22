// The benchmarks of a ratio run one repetition at a time, each subject next to its
// reference and the order reversed every other round; the goal is judged on the
// median of the pairs' ratios, each side's median printed beside it.
#include <gtest/gtest.h>

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "bench/support/Ratios.h"

namespace
{

std::vector<std::string> g_ran;
std::size_t g_subjectRuns = 0;
std::size_t g_referenceRuns = 0;

// One iteration per run, timed as the table says for each repetition in turn.
void Timed(benchmark::State& state, const char* name, const std::vector<double>& seconds, std::size_t& done)
{
    for (auto _ : state)
        state.SetIterationTime(seconds[done++ % seconds.size()]);
    g_ran.push_back(name);
}

void BM_AlternatingSubject(benchmark::State& state)
{
    Timed(state, "subject", {0.030, 0.010, 0.050}, g_subjectRuns);
}
BENCHMARK(BM_AlternatingSubject)->Iterations(1)->UseManualTime();

void BM_AlternatingReference(benchmark::State& state)
{
    Timed(state, "reference", {0.020, 0.002, 0.010}, g_referenceRuns);
}
BENCHMARK(BM_AlternatingReference)->Iterations(1)->UseManualTime();

// The fields of the printed line that begins with `label`, after it.
std::vector<std::string> Fields(const std::string& out, const std::string& label)
{
    const std::size_t at = out.find("ratio " + label);
    if (at == std::string::npos) return {};
    std::istringstream line(out.substr(at + 6 + label.size(), out.find('\n', at) - at - 6 - label.size()));
    std::vector<std::string> fields;
    for (std::string field; line >> field;)
        fields.push_back(field);
    return fields;
}

TEST(AlternatingRun, SubjectAndReferenceTakeTurnsAndTheGoalIsJudgedPairByPair)
{
    g_ran.clear();
    g_subjectRuns = g_referenceRuns = 0;
    char program[] = "bench";
    char repetitions[] = "--benchmark_repetitions=3";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char* argv[] = {program, repetitions, aggregates, nullptr};
    testing::internal::CaptureStdout();
    bench::RunAlternatingWithRatios(3, argv,
                                    {{"subject / reference", "BM_AlternatingSubject/iterations:1/manual_time",
                                      "BM_AlternatingReference/iterations:1/manual_time", 2.5}});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_ran,
              (std::vector<std::string>{"subject", "reference", "reference", "subject", "subject", "reference"}));
    // Pairs 30 / 20, 10 / 2 and 50 / 10: 1.5, 5 and 5; the medians 30 ms and 10 ms.
    // A manual time has no processor time of its own.
    EXPECT_EQ(Fields(out, "subject / reference"),
              (std::vector<std::string>{"5.000", "goal", "<=", "2.50", "MISSED", "-", "3.000", "3"}))
        << out;
}

} // namespace
