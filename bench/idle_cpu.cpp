// The share of a core each program uses while it sits idle at its main dialog,
// as an instrument left on does most of its life: the launcher and the three
// testing programs, started one after another from their CE paths in a device
// image laid out by the image tool (as bench_program_start starts them, without
// the test-control channel), each once its first picture is written, given two
// seconds to settle, then all measured over the same span (60 s unless told:
// `bench_idle_cpu [seconds]`) from the user and system time the kernel counts
// for all the threads of each, with the times its threads gave up the processor
// to wait (voluntary context switches, summed over its threads as /proc counts
// them): each is a wake-up. Run by hand: a minute per program is no part of the
// tests. Prints one line per program and whether it stays at or below the goal
// of half a percent of a core; with R8_BENCH_THREADS set, each thread's
// wake-ups per second too.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSpawn.h"
#include "bench/support/ProcessCpu.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"

namespace
{

namespace pt = platform::testing;
using bench::CpuSeconds;
using bench::Switches;
using bench::ThreadSwitches;

constexpr double kGoalPercent = 0.5;
constexpr int kStartLimitMs = 60000;

struct Program {
    const char* name;
    const char* cePath;
};

constexpr Program kPrograms[] = {
    {"launcher", "\\Flash Disk\\V8Uzoz\\R8Main.exe"},
    {"strength", "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe"},
    {"flaw", "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe"},
    {"crack", "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe"},
};

// Waits for the first picture the program writes (its first window shown).
bool WaitForFirstPicture(const std::string& folder, pid_t pid)
{
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0) return false;
    bool seen = false;
    if (::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) >= 0) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
        alignas(inotify_event) char buffer[4096];
        while (!seen && std::chrono::steady_clock::now() < limit) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0)
                seen = ::read(watch, buffer, sizeof buffer) > 0;
            else if (::waitpid(pid, nullptr, WNOHANG) == pid)
                break;
        }
    }
    ::close(watch);
    return seen;
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartProgramsUnderBuildEmulator();
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
        return 2;
    }
    setenv("R8_SOURCE_DIR", R8_BENCH_SOURCE_DIR, 0);
    setenv("R8_BUILD_DIR", R8_BENCH_BUILD_DIR, 0);
    pt::TestImage image({.card = true, .installed = true});
    bool allMet = true;
    std::printf("%-10s %10s %12s %8s %10s\n", "program", "span s", "cpu ms", "% core", "wakes/s");
    // All four at once, each in its own time: a minute in all, and none of them
    // is busy enough to disturb another.
    struct Running {
        const Program* program;
        pid_t pid = -1;
        bool shown = false;
        double before = -1;
        std::map<std::string, ThreadSwitches> switchesBefore;
    };
    std::vector<Running> running;
    for (const Program& program : kPrograms) {
        Running r{&program, -1, false, -1, {}};
        r.pid = pt::StartProgram(program.cePath, {}, false);
        if (r.pid <= 0) {
            std::printf("%-10s not started (%s)\n", program.name, program.cePath);
            allMet = false;
            continue;
        }
        r.shown = WaitForFirstPicture(image.Screenshots(), r.pid);
        running.push_back(r);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (Running& r : running) {
        r.before = CpuSeconds(r.pid);
        r.switchesBefore = Switches(r.pid);
    }
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (Running& r : running) {
        const double after = CpuSeconds(r.pid);
        const auto switchesAfter = Switches(r.pid);
        ::kill(r.pid, SIGKILL);
        ::waitpid(r.pid, nullptr, 0);
        if (!r.shown || r.before < 0 || after < 0) {
            std::printf("%-10s %s\n", r.program->name, r.shown ? "ended while measured" : "no window within the limit");
            allMet = false;
            continue;
        }
        const double percent = 100.0 * (after - r.before) / span;
        const bool met = percent <= kGoalPercent;
        allMet = allMet && met;
        // Threads that ended while measured are not counted; threads started since count from 0.
        unsigned long long woken = 0;
        for (const auto& [id, t] : switchesAfter) {
            const auto it = r.switchesBefore.find(id);
            woken += t.switches - (it == r.switchesBefore.end() ? 0 : it->second.switches);
        }
        std::printf("%-10s %10.1f %12.0f %8.2f %10.1f  goal <= %.2f  %s\n", r.program->name, span,
                    1000.0 * (after - r.before), percent, static_cast<double>(woken) / span, kGoalPercent,
                    met ? "met" : "MISSED");
        if (std::getenv("R8_BENCH_THREADS"))
            for (const auto& [id, t] : switchesAfter) {
                const auto it = r.switchesBefore.find(id);
                const auto from = it == r.switchesBefore.end() ? 0 : it->second.switches;
                std::printf("    thread %-8s %-16s %8.1f wakes/s\n", id.c_str(), t.name.c_str(),
                            static_cast<double>(t.switches - from) / span);
            }
    }
    return allMet ? 0 : 1;
}
