// Benchmarks state their goals as ratios against a reference measured in the same
// run. A program that uses this main prints, after Google Benchmark's own table,
// one line per ratio: the subject's time over the reference's, each divided by
// its own item count, and whether the goal holds.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string label;
    std::string subject;    // benchmark name as reported, e.g. "BM_OurMd5/65536"
    std::string reference;
    double limit;           // goal: subject/reference <= limit (or >= with atLeast); 0: printed only
    bool atLeast = false;   // for throughput-style goals stated as "at least"
    double subjectItems = 1;    // per-item comparison: time / items on each side
    double referenceItems = 1;
};

// Runs every registered benchmark (command-line flags as usual), then prints the
// ratios. Returns 0; a missed goal is reported, not fatal.
int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// The same with the repetitions of the benchmarks run in a random order unless the
// command line says otherwise: on a loaded machine the load changes within a run,
// and a subject timed wholly before its reference would meet another load.
int RunInterleavedWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

// The same with the repetitions of the benchmarks the ratios name run one at a
// time, round after round: in each round every subject next to its reference (in
// the order of the ratios), every other round in the reverse order, as a start and
// the bare dialog's start alternate in bench_program_start. A stretch of load
// then meets both sides of a ratio instead of the repetitions of one of them, and
// each side's median is taken as before. --benchmark_repetitions=N gives the
// rounds (5 unless told), --benchmark_filter narrows the names run; only the
// benchmarks named in the ratios are run (a ratio without a goal prints one).
int RunAlternatingWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace bench
