// Benchmarks state their goals as ratios against a reference measured in the same
// run. A program that uses this main prints, after Google Benchmark's own table,
// one line per ratio: the subject's time over the reference's, each divided by
// its own item count, and whether the goal holds. With repetitions the ratio is
// the median of the pairs' ratios (the n-th repetition of the subject over the
// n-th of the reference), the goal judged on it; beside it the same of processor
// time, also judged (where neither side's time is a manual one), and the ratio of
// each side's median real time.
#pragma once

#include <string>
#include <vector>

namespace bench
{

struct Ratio {
    std::string label;
    std::string subject; // benchmark name as reported, e.g. "BM_OurMd5/65536"
    std::string reference;
    double limit;            // goal: subject/reference <= limit (or >= with atLeast); 0: printed only
    bool atLeast = false;    // for throughput-style goals stated as "at least"
    double subjectItems = 1; // per-item comparison: time / items on each side
    double referenceItems = 1;
};

// Runs every registered benchmark (command-line flags as usual), then prints the
// ratios. Returns 0; a missed goal is reported, not fatal.
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// The same with the repetitions of the benchmarks the ratios name run one at a
// time, round after round: in each round every subject next to its reference (in
// the order of the ratios), every other round in the reverse order, as a start and
// the bare dialog's start alternate in bench_program_start. A stretch of load
// then meets both sides of a ratio instead of the repetitions of one of them, and
// the n-th repetitions of the two sides ran in the same round, next to each other
// or nearly (the library's own random order reports a benchmark's repetitions
// together, so which ran next to which is lost). --benchmark_repetitions=N gives the
// rounds (5 unless told), --benchmark_filter narrows the names run; only the
// benchmarks named in the ratios are run (a ratio without a goal prints one).
int RunAlternatingWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

} // namespace bench
