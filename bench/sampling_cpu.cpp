// The share of a core each testing program uses while it samples on the
// default bench, as it does for most of a measurement: the strength, flaw and
// crack programs, each started from its CE path in a device image of its own
// laid out by the image tool, driven through the test-control channel to its
// main dialog and made to sample with a tap on Sample, given two seconds to
// settle, then all three measured over the same span (60 s unless told:
// `bench_sampling_cpu [seconds] [strength|flaw|crack ...]`) from the user and
// system time the kernel counts for all the threads of each, with their
// voluntary context switches per second beside it. Prints one line per
// program, then the crack program's share over the flaw program's against the
// goal of 1.5. Run by hand, pinned as the figures in bench/README.md were taken.
//
// One image each: an image has one acquisition board, and it delivers frames
// only to the process that claimed it last (on the instrument one testing
// program runs at a time). Programs started side by side in one image leave
// all but the last one waiting for frames that never come, costing a tenth of
// a sampling program's share. So a program counts only when its image's board
// still names it as its owner at the end, its Sample button showing Stop.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/ProcessCpu.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"

namespace {

namespace pt = platform::testing;

constexpr double kGoalCrackOverFlaw = 1.5;
constexpr int kStartLimitMs = 60000;
constexpr int kMainDialog = 102;
constexpr int kSampleButton = 1000;

struct Program {
    const char* name;
    const char* fileName;  // names the control socket
    const char* cePath;
};

constexpr Program kPrograms[] = {
    {"strength", "R8X00Strength", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe"},
    {"flaw", "R8X00Flaw", "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe"},
    {"crack", "R8X00Crack", "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe"},
};

struct Running {
    const Program* program = nullptr;
    std::string imageRoot;
    pid_t pid = -1;
    std::unique_ptr<pt::ControlClient> control;
    std::string idleCaption;  // Sample's caption before the tap
    bool sampling = false;
    double before = -1;
    std::map<std::string, bench::ThreadSwitches> switchesBefore;
};

std::string SampleCaption(pt::ControlClient& control)
{
    return control.Value("text " + std::to_string(kMainDialog) + " " + std::to_string(kSampleButton));
}

// Starts the program, waits for its main dialog and taps Sample; `sampling`
// says whether the button then shows another caption (Stop).
void StartSampling(Running& r)
{
    r.pid = pt::StartProgram(r.program->cePath);
    if (r.pid <= 0) return;
    r.control = std::make_unique<pt::ControlClient>();
    if (!r.control->Connect(pt::ControlSocketPath(r.program->fileName, r.pid), kStartLimitMs)) return;
    if (r.control->Command("wait " + std::to_string(kMainDialog) + " " + std::to_string(kStartLimitMs)) != "ok")
        return;
    r.idleCaption = SampleCaption(*r.control);
    if (!r.control->Ok("tap " + std::to_string(kMainDialog) + " " + std::to_string(kSampleButton))) return;
    const std::string caption = SampleCaption(*r.control);
    r.sampling = !r.idleCaption.empty() && !caption.empty() && caption != r.idleCaption;
}

// The process the image's acquisition board delivers frames to.
long BoardOwner(const std::string& imageRoot)
{
    std::ifstream in(imageRoot + "/.platform/fpga.owner");
    long pid = 0;
    return in >> pid ? pid : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds] [strength|flaw|crack ...]\n", argv[0]);
        return 2;
    }
    std::vector<const Program*> chosen;
    for (int i = 2; i < argc; ++i) {
        const Program* found = nullptr;
        for (const Program& p : kPrograms)
            if (std::strcmp(argv[i], p.name) == 0) found = &p;
        if (!found) {
            std::fprintf(stderr, "%s: no program \"%s\"\n", argv[0], argv[i]);
            return 2;
        }
        chosen.push_back(found);
    }
    if (chosen.empty())
        for (const Program& p : kPrograms) chosen.push_back(&p);

    setenv("R8_SOURCE_DIR", R8_BENCH_SOURCE_DIR, 0);
    setenv("R8_BUILD_DIR", R8_BENCH_BUILD_DIR, 0);
    bool allSampled = true;
    // All at once, each in its own image: the same minute and the same load for
    // each, and none of them is busy enough to starve another. An image is made
    // current for the start and the connection; the programs keep theirs.
    std::vector<std::unique_ptr<pt::TestImage>> images;
    std::vector<Running> running;
    for (const Program* program : chosen) {
        images.push_back(std::make_unique<pt::TestImage>(pt::TestImage::Options{.card = true, .installed = true}));
        Running r;
        r.program = program;
        r.imageRoot = images.back()->Root();
        StartSampling(r);
        if (!r.sampling) {
            std::printf("%-10s not sampling (%s)\n", program->name, r.pid <= 0 ? "not started" : "Sample not taken");
            allSampled = false;
        }
        std::fprintf(stderr, "%s: pid %ld\n", program->name, static_cast<long>(r.pid));
        running.push_back(std::move(r));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (Running& r : running) {
        r.before = bench::CpuSeconds(r.pid);
        r.switchesBefore = bench::Switches(r.pid);
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%-10s %10s %12s %8s %10s\n", "program", "span s", "cpu ms", "% core", "wakes/s");
    std::map<std::string, double> percentOf;
    for (Running& r : running) {
        const double after = r.pid > 0 ? bench::CpuSeconds(r.pid) : -1;
        const auto switchesAfter = r.pid > 0 ? bench::Switches(r.pid) : decltype(bench::Switches(0)){};
        // Still sampling at the end: the caption the tap gave it.
        const bool stillSampling =
            r.sampling && r.control && SampleCaption(*r.control) != r.idleCaption;
        const bool owner = r.pid > 0 && BoardOwner(r.imageRoot) == static_cast<long>(r.pid);
        if (r.pid > 0) {
            ::kill(r.pid, SIGKILL);
            ::waitpid(r.pid, nullptr, 0);
        }
        if (!r.sampling) continue;
        if (!stillSampling || !owner || r.before < 0 || after < 0) {
            std::printf("%-10s %s\n", r.program->name,
                        after < 0 ? "ended while measured" : !owner ? "got no frames: the board is another's" : "stopped sampling");
            allSampled = false;
            continue;
        }
        unsigned long long woken = 0;
        for (const auto& [id, t] : switchesAfter) {
            const auto it = r.switchesBefore.find(id);
            woken += t.switches - (it == r.switchesBefore.end() ? 0 : it->second.switches);
        }
        const double percent = 100.0 * (after - r.before) / span;
        percentOf[r.program->name] = percent;
        std::printf("%-10s %10.1f %12.0f %8.2f %10.1f\n", r.program->name, span, 1000.0 * (after - r.before), percent,
                    static_cast<double>(woken) / span);
    }
    bool met = true;
    if (percentOf.count("crack") && percentOf.count("flaw") && percentOf["flaw"] > 0) {
        const double ratio = percentOf["crack"] / percentOf["flaw"];
        met = ratio <= kGoalCrackOverFlaw;
        std::printf("crack / flaw sampling cpu: %.2f  goal <= %.1f  %s\n", ratio, kGoalCrackOverFlaw,
                    met ? "met" : "MISSED");
    }
    // Images end in the reverse order of their making.
    while (!images.empty()) images.pop_back();
    return allSampled && met ? 0 : 1;
}
