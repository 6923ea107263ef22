#include "bench/support/Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "bench/RatioReporter.h"

namespace bench
{
namespace
{

// Keeps the real time per iteration of every run; with repetitions the median wins.
// With `once`, the machine's description is printed at the first run only and
// the names get one column width, however many times the benchmarks are run.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    explicit RecordingReporter(std::size_t nameWidth = 0) : m_nameWidth(nameWidth) {}

    bool ReportContext(const Context& context) override
    {
        if (m_nameWidth == 0) return ConsoleReporter::ReportContext(context);
        if (!m_contextShown) ConsoleReporter::ReportContext(context);
        m_contextShown = true;
        name_field_width_ = std::max(m_nameWidth, context.name_field_width);
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        m_times.Add(runs);
        ConsoleReporter::ReportRuns(runs);
    }
    const r8bench::RunTimes& Times() const { return m_times; }

private:
    r8bench::RunTimes m_times;
    std::size_t m_nameWidth;
    bool m_contextShown = false;
};

// The goal is judged on the median of the pairs' ratios of real time (the n-th
// repetition of each side, next to each other when they alternate); the same of
// processor time is judged beside it, and the ratio of the sides' medians printed.
void PrintRatios(const r8bench::RunTimes& times, const std::vector<Ratio>& ratios)
{
    std::printf("\n%-5s %-44s %7s %-21s %15s %8s %6s\n", "", "", "paired", "", "cpu", "medians", "pairs");
    for (const Ratio& r : ratios) {
        double subject = 0, reference = 0;
        if (!times.Find(r.subject, subject) || !times.Find(r.reference, reference) || reference <= 0.0) {
            std::printf("ratio %-44s not measured (%s / %s)\n", r.label.c_str(), r.subject.c_str(),
                        r.reference.c_str());
            continue;
        }
        // Each side's time per item.
        const double scale = r.referenceItems / r.subjectItems;
        std::size_t pairs = 0;
        const double paired =
            scale * r8bench::PairedMedian(times.Repetitions(r.subject), times.Repetitions(r.reference), &pairs);
        const double cpu =
            scale * r8bench::PairedMedian(times.CpuRepetitions(r.subject), times.CpuRepetitions(r.reference));
        const double medians = scale * subject / reference;
        const auto holds = [&](double ratio) { return r.atLeast ? ratio >= r.limit : ratio <= r.limit; };
        char goal[32] = "(printed, no goal)";
        if (r.limit > 0)
            std::snprintf(goal, sizeof goal, "goal %s %.2f %s", r.atLeast ? ">=" : "<=", r.limit,
                          holds(paired) ? "met" : "MISSED");
        char cpuText[24] = "-";
        if (cpu > 0)
            std::snprintf(cpuText, sizeof cpuText, "%.3f%s", cpu, r.limit <= 0 ? "" : holds(cpu) ? " met" : " MISSED");
        std::printf("ratio %-44s %7.3f %-21s %15s %8.3f %6zu\n", r.label.c_str(), paired, goal, cpuText, medians,
                    pairs);
    }
}

// "--name=value" or "--name" (true) when `arg` is that flag.
bool IsFlag(const char* arg, const char* name, std::string& value)
{
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, "--", 2) != 0 || std::strncmp(arg + 2, name, n) != 0) return false;
    if (arg[2 + n] == '\0') {
        value = "true";
        return true;
    }
    if (arg[2 + n] != '=') return false;
    value = arg + 3 + n;
    return true;
}

std::string Escaped(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (std::strchr(".[]{}()*+?^$|\\", c)) out += '\\';
        out += c;
    }
    return out;
}

std::string Duration(double seconds)
{
    char text[32];
    if (seconds < 1e-6)
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    return text;
}

} // namespace

int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter.Times(), ratios);
    benchmark::Shutdown();
    return 0;
}

int RunAlternatingWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    // The rounds are this function's: the library runs one repetition per call,
    // and its aggregates and random order have nothing to work on.
    int rounds = 5;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        std::string value;
        if (i > 0 && IsFlag(argv[i], "benchmark_repetitions", value)) {
            rounds = std::max(1, std::atoi(value.c_str()));
            continue;
        }
        if (i > 0 && (IsFlag(argv[i], "benchmark_report_aggregates_only", value) ||
                      IsFlag(argv[i], "benchmark_display_aggregates_only", value) ||
                      IsFlag(argv[i], "benchmark_enable_random_interleaving", value)))
            continue;
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());

    // The library's filter: a regular expression, "-" before it for the names it does not match.
    std::string filter = benchmark::GetBenchmarkFilter();
    const bool negated = !filter.empty() && filter[0] == '-';
    if (negated) filter.erase(0, 1);
    if (filter.empty() || filter == "all") filter = ".";
    const std::regex wanted(filter, std::regex::extended);
    std::vector<std::string> names;
    for (const Ratio& r : ratios)
        for (const std::string& name : {r.subject, r.reference})
            if (std::regex_search(name, wanted) != negated &&
                std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);

    std::size_t width = 10;
    for (const std::string& name : names)
        width = std::max(width, name.size() + 1);
    RecordingReporter reporter(width);
    std::vector<std::string> missing;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> order = names;
        if (round % 2 == 1) std::reverse(order.begin(), order.end());
        for (const std::string& name : order) {
            if (std::find(missing.begin(), missing.end(), name) != missing.end()) continue;
            if (benchmark::RunSpecifiedBenchmarks(&reporter, "^" + Escaped(name) + "$") == 0) missing.push_back(name);
        }
    }

    std::printf("\n%-*s %14s %14s %14s  (%d alternating repetitions)\n", static_cast<int>(width), "median of each side",
                "median", "least", "most", rounds);
    for (const std::string& name : names) {
        const std::vector<double> runs = reporter.Times().Repetitions(name);
        if (runs.empty()) {
            std::printf("%-*s %14s\n", static_cast<int>(width), name.c_str(), "not run");
            continue;
        }
        double median = 0;
        reporter.Times().Find(name, median);
        std::printf("%-*s %14s %14s %14s\n", static_cast<int>(width), name.c_str(), Duration(median).c_str(),
                    Duration(*std::min_element(runs.begin(), runs.end())).c_str(),
                    Duration(*std::max_element(runs.begin(), runs.end())).c_str());
    }
    PrintRatios(reporter.Times(), ratios);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
