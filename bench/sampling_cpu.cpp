// The share of a core each testing program uses while it samples on the
// default bench, as it does for most of a measurement: the strength, flaw and
// crack programs, each started from its CE path in a device image of its own
// laid out by the image tool, driven through the test-control channel to its
// main dialog and made to sample with a tap on Sample, given two seconds to
// settle, then all of them measured over the same span (60 s unless told) from
// the user and system time the kernel counts for all the threads of each, with
// their voluntary context switches per second beside it.
//
//   bench_sampling_cpu [seconds] [strength|flaw|crack ...] [--starts=N] [--reference=BUILD_DIR]
//
// Each program is started N times in its image (2 unless told), each start
// measured after the one before has been ended: the first start finds the image
// as the image tool laid it out, the later ones find what the starts before them
// left in it (kept glyphs, metrics and pictures, the board's state, the
// settings), as a program started again on the instrument does. With
// --reference the programs of another build (a build folder of the same layout,
// e.g. of an earlier commit; its own image tool lays out its images) sample
// beside ours in images of their own over the same spans, and each program's
// share is judged against its reference's, start by start (goal: at most 1.0).
// Prints one line per program and start, then the crack program's share over
// the flaw program's against the goal of 1.5; with R8_BENCH_THREADS set, each
// thread's share and wake-ups too (in the order the threads were made).
// Run by hand, pinned as the figures in bench/README.md were taken.
//
// One image each: an image has one acquisition board, and it delivers frames
// only to the process that claimed it last (on the instrument one testing
// program runs at a time). Programs started side by side in one image leave
// all but the last one waiting for frames that never come, costing a tenth of
// a sampling program's share. So a program counts only when its image's board
// still names it as its owner at the end, its Sample button showing Stop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSpawn.h"
#include "bench/support/ProcessCpu.h"
#include "bench/support/SamplingPrograms.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"

namespace
{

namespace pt = platform::testing;
using bench::MakeCurrent;
using bench::MakeImage;
using bench::SourceOf;
using Program = bench::SamplingProgram;

constexpr double kGoalCrackOverFlaw = 1.5;
constexpr double kGoalOverReference = 1.0;
constexpr int kStartLimitMs = 60000;

// A program of one build in its image, over the starts.
struct Subject {
    const Program* program = nullptr;
    bool reference = false;
    std::string imageRoot;
};

// One start of a subject.
struct Running : bench::SamplingStart {
    double before = -1;
    std::map<std::string, bench::ThreadSwitches> threadsBefore;
};

// Starts the program, waits for its main dialog and taps Sample; `sampling`
// says whether the button then shows another caption (Stop).
void StartSampling(const Program& program, Running& r)
{
    r.pid = pt::StartProgram(program.cePath);
    bench::TapSample(program, r, kStartLimitMs);
}

const char* SideName(const Subject& s)
{
    return s.reference ? "reference" : "ours";
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartProgramsUnderBuildEmulator();
    int seconds = 60;
    int starts = 2;
    std::string referenceBuild;
    std::vector<const Program*> chosen;
    bool secondsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--starts=", 0) == 0) {
            starts = std::atoi(arg.c_str() + 9);
            continue;
        }
        if (arg.rfind("--reference=", 0) == 0) {
            referenceBuild = arg.substr(12);
            continue;
        }
        if (!secondsGiven && i == 1 && !arg.empty() && arg[0] >= '0' && arg[0] <= '9') {
            seconds = std::atoi(arg.c_str());
            secondsGiven = true;
            continue;
        }
        const Program* found = bench::FindSamplingProgram(arg);
        if (!found) {
            std::fprintf(stderr, "%s: no program \"%s\"\n", argv[0], arg.c_str());
            return 2;
        }
        chosen.push_back(found);
    }
    if (seconds <= 0 || starts <= 0) {
        std::fprintf(stderr, "usage: %s [seconds] [strength|flaw|crack ...] [--starts=N] [--reference=BUILD_DIR]\n",
                     argv[0]);
        return 2;
    }
    if (chosen.empty())
        for (const Program& p : bench::kSamplingPrograms)
            chosen.push_back(&p);
    std::string referenceSource;
    if (!referenceBuild.empty()) {
        referenceSource = SourceOf(referenceBuild);
        if (referenceSource.empty()) {
            std::fprintf(stderr, "%s: %s is no build folder (no CMakeCache.txt naming its source)\n", argv[0],
                         referenceBuild.c_str());
            return 2;
        }
    }

    // All at once, each in its own image: the same minute and the same load for
    // each, and none of them is busy enough to starve another.
    std::vector<std::unique_ptr<pt::TestImage>> images;
    std::vector<Subject> subjects;
    for (const Program* program : chosen) {
        images.push_back(MakeImage(R8_BENCH_SOURCE_DIR, R8_BENCH_BUILD_DIR));
        subjects.push_back({program, false, images.back()->Root()});
        if (!referenceBuild.empty()) {
            images.push_back(MakeImage(referenceSource, referenceBuild));
            subjects.push_back({program, true, images.back()->Root()});
        }
    }
    const bool threads = std::getenv("R8_BENCH_THREADS") != nullptr;
    bool allSampled = true;
    bool met = true;
    for (int start = 1; start <= starts; ++start) {
        std::vector<Running> running(subjects.size());
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            MakeCurrent(subjects[i].imageRoot);
            StartSampling(*subjects[i].program, running[i]);
            if (!running[i].sampling) {
                std::printf("start %d: %-10s %-9s not sampling (%s)\n", start, subjects[i].program->name,
                            SideName(subjects[i]), running[i].pid <= 0 ? "not started" : "Sample not taken");
                allSampled = false;
            }
            std::fprintf(stderr, "start %d: %s (%s): pid %ld\n", start, subjects[i].program->name,
                         SideName(subjects[i]), static_cast<long>(running[i].pid));
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (Running& r : running) {
            if (r.pid <= 0) continue;
            r.before = bench::CpuSeconds(r.pid);
            r.threadsBefore = bench::Switches(r.pid);
        }
        const auto from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();

        std::printf("start %d%s\n%-10s %-9s %8s %10s %8s %10s\n", start,
                    start == 1 ? " (the first in each image)" : " (in the images the starts before left)", "program",
                    "build", "span s", "cpu ms", "% core", "wakes/s");
        std::map<std::pair<std::string, bool>, double> percentOf;
        for (std::size_t i = 0; i < subjects.size(); ++i) {
            const Subject& s = subjects[i];
            Running& r = running[i];
            const double after = r.pid > 0 ? bench::CpuSeconds(r.pid) : -1;
            const auto threadsAfter = r.pid > 0 ? bench::Switches(r.pid) : decltype(bench::Switches(0)){};
            // Still sampling at the end: the caption the tap gave it.
            const bool stillSampling = r.sampling && r.control && bench::SampleCaption(*r.control) != r.idleCaption;
            const bool owner = r.pid > 0 && bench::BoardOwner(s.imageRoot) == static_cast<long>(r.pid);
            bench::EndStart(r);
            if (!r.sampling) continue;
            if (!stillSampling || !owner || r.before < 0 || after < 0) {
                std::printf("%-10s %-9s %s\n", s.program->name, SideName(s),
                            after < 0 ? "ended while measured"
                            : !owner  ? "got no frames: the board is another's"
                                      : "stopped sampling");
                allSampled = false;
                continue;
            }
            unsigned long long woken = 0;
            for (const auto& [id, t] : threadsAfter) {
                const auto it = r.threadsBefore.find(id);
                woken += t.switches - (it == r.threadsBefore.end() ? 0 : it->second.switches);
            }
            const double percent = 100.0 * (after - r.before) / span;
            percentOf[{s.program->name, s.reference}] = percent;
            std::printf("%-10s %-9s %8.1f %10.0f %8.2f %10.1f\n", s.program->name, SideName(s), span,
                        1000.0 * (after - r.before), percent, static_cast<double>(woken) / span);
            if (!threads) continue;
            // Thread ids in the order the threads were made (the first is the UI thread).
            std::vector<std::pair<long, std::string>> order;
            for (const auto& [id, t] : threadsAfter)
                order.emplace_back(std::atol(id.c_str()), id);
            std::sort(order.begin(), order.end());
            int n = 0;
            for (const auto& [tid, id] : order) {
                const auto& t = threadsAfter.at(id);
                const auto it = r.threadsBefore.find(id);
                const double cpu = t.cpuSeconds - (it == r.threadsBefore.end() ? 0 : it->second.cpuSeconds);
                const auto switches = t.switches - (it == r.threadsBefore.end() ? 0 : it->second.switches);
                ++n;
                if (cpu <= 0 && switches == 0) continue;
                std::printf("    thread %2d %-16s %6.2f %% %8.1f wakes/s\n", n, t.name.c_str(), 100.0 * cpu / span,
                            static_cast<double>(switches) / span);
            }
        }
        if (!referenceBuild.empty())
            for (const Program* program : chosen) {
                const auto ours = percentOf.find({program->name, false});
                const auto ref = percentOf.find({program->name, true});
                if (ours == percentOf.end() || ref == percentOf.end() || ref->second <= 0) continue;
                const double ratio = ours->second / ref->second;
                const bool holds = ratio <= kGoalOverReference;
                met = met && holds;
                std::printf("%s, start %d, ours / reference sampling cpu: %.2f  goal <= %.1f  %s\n", program->name,
                            start, ratio, kGoalOverReference, holds ? "met" : "MISSED");
            }
        const auto crack = percentOf.find({"crack", false});
        const auto flaw = percentOf.find({"flaw", false});
        if (crack != percentOf.end() && flaw != percentOf.end() && flaw->second > 0) {
            const double ratio = crack->second / flaw->second;
            const bool holds = ratio <= kGoalCrackOverFlaw;
            met = met && holds;
            std::printf("start %d, crack / flaw sampling cpu: %.2f  goal <= %.1f  %s\n", start, ratio,
                        kGoalCrackOverFlaw, holds ? "met" : "MISSED");
        }
        std::fflush(stdout);
    }
    // Images end in the reverse order of their making, the last one current.
    if (!subjects.empty()) MakeCurrent(subjects.back().imageRoot);
    while (!images.empty())
        images.pop_back();
    return allSampled && met ? 0 : 1;
}
