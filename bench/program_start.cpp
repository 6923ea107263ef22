// Start to main dialog shown: each program (the launcher R8Main, R8X00Strength,
// R8X00Flaw, R8X00Crack) started as a process from its CE path in a device image
// laid out by the image tool, timed from the start of the
// process to its main dialog's picture written (with the offscreen screen the
// window layer saves every shown window as soon as it is painted, as
// screenshots/NNNN-<program>-<template>.png), against a bare Qt Widgets dialog of
// the same size and make-up (bench_bare_dialog) installed in the same image,
// started the same way and saved the same way. The signal for both is the
// picture's file closed after writing, seen through inotify on the folder. Each
// process is killed once its picture is there; the image goes with the program.
// Each program's start is paired with a start of the bare dialog next to it, and
// the goal is the median of the pairs' ratios; the same of the two processes'
// processor time (user and system, up to the kill) is judged beside it.
//
// Those starts are the usual ones: a program's first start in an image keeps what
// later starts need not make again (a decoded picture in .platform/pictures, a
// face's metrics in .platform/fontmetrics, the glyphs its texts were drawn with
// in .platform/glyphs). The cold starts, recorded beside them, find the three
// folders empty each time, as the first start after an install
// does; the bare dialog keeps nothing of its own between starts, so its usual
// start is its cold one.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support/BenchSpawn.h"
#include "bench/support/Ratios.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"

namespace
{

namespace fs = std::filesystem;
namespace pt = platform::testing;

constexpr const char* kStrength = "\\Flash Disk\\V8Uzoz\\R8X00Strength\\R8X00Strength.exe";
constexpr const char* kStrengthShot = "-R8X00Strength-102.png";
constexpr const char* kLauncher = "\\Flash Disk\\V8Uzoz\\R8Main.exe";
constexpr const char* kFlaw = "\\Flash Disk\\V8Uzoz\\R8X00Flaw\\R8X00Flaw.exe";
constexpr const char* kCrack = "\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8X00Crack.exe";
constexpr const char* kBareFolder = "Flash Disk/BenchBare";
constexpr const char* kBare = "\\Flash Disk\\BenchBare\\BareDialog.exe";
constexpr const char* kBareShot = "-BareDialog-window.png";
constexpr int kStartLimitMs = 60000;

pt::TestImage* g_image = nullptr;

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Ends the started program however the measurement left, and gives its
// processor time (user and system) in `cpu`.
struct Started {
    pid_t pid = -1;
    double* cpu = nullptr;
    ~Started()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        rusage usage{};
        while (::wait4(pid, nullptr, 0, &usage) < 0 && errno == EINTR) {
        }
        if (cpu) *cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
};

// Seconds from the start of the program to its picture ending in `shot` written;
// a negative value with `error` set when it never came. `cpu` receives the
// program's processor time up to its end, the kill just after its picture.
double StartToPicture(const char* cePath, const char* shot, std::string& error, double* cpu = nullptr)
{
    const std::string folder = g_image->Screenshots();
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CLOSE_WRITE) < 0) {
        if (watch >= 0) ::close(watch);
        error = "cannot watch " + folder;
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    double seconds = -1;
    {
        Started program;
        program.cpu = cpu;
        program.pid = pt::StartProgram(cePath, {}, false);
        if (program.pid <= 0) error = std::string("cannot start ") + cePath;
        const std::string wanted = shot;
        alignas(inotify_event) char buffer[4096];
        while (error.empty() && seconds < 0) {
            const auto waited = std::chrono::steady_clock::now() - start;
            const int left =
                kStartLimitMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
            pollfd p{watch, POLLIN, 0};
            // A program that ended without its picture is found within 100 ms.
            const int ready = left > 0 ? ::poll(&p, 1, std::min(left, 100)) : 0;
            if (left <= 0) {
                error = std::string("no main dialog within the limit from ") + cePath;
            } else if (ready > 0) {
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                const auto seen = std::chrono::steady_clock::now();
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    const std::string name = event->len ? event->name : "";
                    if (std::getenv("R8_BENCH_SHOW_PICTURES")) std::fprintf(stderr, "picture %s\n", name.c_str());
                    if (name.size() >= wanted.size() &&
                        name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0)
                        seconds = std::chrono::duration<double>(seen - start).count();
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            } else if (::waitpid(program.pid, nullptr, WNOHANG) == program.pid) {
                program.pid = -1;
                error = std::string("ended before its main dialog: ") + cePath;
            }
        }
    }
    ::close(watch);
    // The next start numbers its pictures from 1 again.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        fs::remove(entry.path(), ec);
    return seconds;
}

// Each program's start over the bare dialog's, one pair of starts after another
// (which of the two goes first alternates), by program: the load of a shared
// machine changes faster than a run of ten starts, and a pair meets the same load.
// Beside them the same of the two starts' processor time.
std::map<std::string, std::vector<double>> g_paired;
std::map<std::string, std::vector<double>> g_pairedCpu;

// What a program's start keeps in the image for the next one.
void EmptyLayerCaches()
{
    std::error_code ec;
    for (const char* folder : {".platform/pictures", ".platform/fontmetrics", ".platform/glyphs"}) {
        const fs::path path = fs::path(g_image->Root()) / folder;
        for (const auto& entry : fs::directory_iterator(path, ec))
            fs::remove_all(entry.path(), ec);
    }
}

void TimeStarts(benchmark::State& state, const char* cePath, const char* shot, const char* paired = nullptr,
                bool cold = false)
{
    std::string error;
    // The first start of a program in an image writes its files; every later one
    // is a usual start.
    if (StartToPicture(cePath, shot, error) < 0 || (paired && StartToPicture(kBare, kBareShot, error) < 0)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        double bare = 1, bareCpu = 0, cpu = 0;
        const bool bareFirst = paired && state.iterations() % 2 == 1;
        if (bareFirst) bare = StartToPicture(kBare, kBareShot, error, &bareCpu);
        if (cold) EmptyLayerCaches();
        const double seconds = bare < 0 ? -1 : StartToPicture(cePath, shot, error, &cpu);
        if (paired && !bareFirst && seconds >= 0) bare = StartToPicture(kBare, kBareShot, error, &bareCpu);
        if (seconds < 0 || bare < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
        if (paired) {
            g_paired[paired].push_back(seconds / bare);
            if (bareCpu > 0) g_pairedCpu[paired].push_back(cpu / bareCpu);
        }
    }
}

void BM_StrengthStart(benchmark::State& state)
{
    TimeStarts(state, kStrength, kStrengthShot, "strength start / bare Qt dialog, paired");
}
BENCHMARK(BM_StrengthStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LauncherStart(benchmark::State& state)
{
    TimeStarts(state, kLauncher, "-R8Main-102.png", "launcher start / bare Qt dialog, paired");
}
BENCHMARK(BM_LauncherStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FlawStart(benchmark::State& state)
{
    TimeStarts(state, kFlaw, "-R8X00Flaw-102.png", "flaw start / bare Qt dialog, paired");
}
BENCHMARK(BM_FlawStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CrackStart(benchmark::State& state)
{
    TimeStarts(state, kCrack, "-R8X00Crack-102.png", "crack start / bare Qt dialog, paired");
}
BENCHMARK(BM_CrackStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LauncherColdStart(benchmark::State& state)
{
    TimeStarts(state, kLauncher, "-R8Main-102.png", "launcher cold start / bare Qt dialog, paired", true);
}
BENCHMARK(BM_LauncherColdStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_StrengthColdStart(benchmark::State& state)
{
    TimeStarts(state, kStrength, kStrengthShot, "strength cold start / bare Qt dialog, paired", true);
}
BENCHMARK(BM_StrengthColdStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FlawColdStart(benchmark::State& state)
{
    TimeStarts(state, kFlaw, "-R8X00Flaw-102.png", "flaw cold start / bare Qt dialog, paired", true);
}
BENCHMARK(BM_FlawColdStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_CrackColdStart(benchmark::State& state)
{
    TimeStarts(state, kCrack, "-R8X00Crack-102.png", "crack cold start / bare Qt dialog, paired", true);
}
BENCHMARK(BM_CrackColdStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_BareQtDialogStart(benchmark::State& state)
{
    TimeStarts(state, kBare, kBareShot);
}
BENCHMARK(BM_BareQtDialogStart)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartProgramsUnderBuildEmulator();
    // Run from the build folder as the tests are, unless told otherwise.
    setenv("R8_SOURCE_DIR", R8_BENCH_SOURCE_DIR, 0);
    setenv("R8_BUILD_DIR", R8_BENCH_BUILD_DIR, 0);
    pt::TestImage image({.card = true, .installed = true});
    g_image = &image;
    const fs::path bare = fs::path(image.Root()) / kBareFolder;
    fs::create_directories(bare);
    fs::copy_file(R8_BENCH_BARE_DIALOG, bare / "BareDialog.exe", fs::copy_options::overwrite_existing);
    fs::permissions(bare / "BareDialog.exe", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    // The goals are the paired ratios below; the ratios of the separate runs (the
    // mean of each run's ten starts) are printed before them.
    const int code =
        bench::RunWithRatios(argc, argv,
                             {{"launcher start / bare Qt dialog, runs", "BM_LauncherStart/iterations:10/manual_time",
                               "BM_BareQtDialogStart/iterations:10/manual_time", 0},
                              {"strength start / bare Qt dialog, runs", "BM_StrengthStart/iterations:10/manual_time",
                               "BM_BareQtDialogStart/iterations:10/manual_time", 0},
                              {"flaw start / bare Qt dialog, runs", "BM_FlawStart/iterations:10/manual_time",
                               "BM_BareQtDialogStart/iterations:10/manual_time", 0},
                              {"crack start / bare Qt dialog, runs", "BM_CrackStart/iterations:10/manual_time",
                               "BM_BareQtDialogStart/iterations:10/manual_time", 0}});
    std::printf("\n%-5s %-46s %7s %-20s %13s %6s\n", "", "", "paired", "", "cpu", "pairs");
    for (const auto& [label, ratios] : g_paired) {
        const double ratio = Median(ratios);
        const auto cpuRatios = g_pairedCpu.find(label);
        const double cpu = cpuRatios == g_pairedCpu.end() || cpuRatios->second.empty() ? 0 : Median(cpuRatios->second);
        const bool cold = label.find(" cold ") != std::string::npos;
        char cpuText[24] = "-";
        if (cpu > 0) std::snprintf(cpuText, sizeof cpuText, "%.3f%s", cpu, cold ? "" : cpu <= 1.3 ? " met" : " MISSED");
        std::printf("ratio %-46s %7.3f %-20s %13s %6zu\n", label.c_str(), ratio,
                    cold           ? "(recorded, no goal)"
                    : ratio <= 1.3 ? "goal <= 1.30 met"
                                   : "goal <= 1.30 MISSED",
                    cpuText, ratios.size());
    }
    g_image = nullptr;
    return code;
}
