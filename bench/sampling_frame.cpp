// The UI thread's cost per sampling frame of each testing program, this build
// against a reference build (e.g. the commit before), side by side:
//
//   bench_sampling_frame --reference=BUILD_DIR [strength|flaw|crack ...]
//                        [--rounds=N] [--seconds=S] [--clock-rate=R] [--time] [--counts=DIR]
//
// Each program of each build is started from its CE path in a device image of
// its own laid out by that build's image tool (an image's board gives frames
// only to the process that claimed it last), driven through the test-control
// channel to its main dialog and made to sample with a tap on Sample; the two
// builds' starts of a program sample at the same time, then both are ended.
//
// Counted in instructions where valgrind's callgrind runs the programs (it was
// found when the build was configured, and the build runs natively): each start
// runs under it with its counting off; once the program samples, counting is
// switched on, zeroed after a few frames, and written out S seconds later. The
// subject is the UI thread's instructions in that count divided by the frames
// its main dialog handled in it (the calls of the frame handler, OnFrameReady,
// in the same count): the frame's handling, the paints, composing and showing
// the screen and whatever else the thread did meanwhile. Instructions do not
// swing with the machine's load, and a run needs no pairing.
//
// In a cross build whose programs run under qemu's emulator: the UI thread's
// instructions of the instrument's own instruction set, counted by a plugin of
// the emulator (support/EmulatedCount.c) from the start of a span to its end,
// over the frames the board's pace gives the span (the UI thread's wake-ups a
// second, about one a frame, printed beside it to show that the programs keep
// that pace). The counts say what the instrument's core has to execute, not
// what it costs it: its caches, memory and pipeline are not the emulator's.
//
// Where neither count is to be had (valgrind not found natively, another
// emulator), or with --time: the UI thread's processor time
// over the same S seconds, the two builds side by side. The ratio is then one of
// processor time per frame only while both keep the board's pace (the same
// frames in the same span): the clock is slowed for that, and the UI thread's
// wake-ups a second (about one a frame) are printed beside it to show it. An
// emulator's times say nothing of the device's; only the ratio counts.
//
// The image's clock runs at R (bench.ini [clock] rate; 0.1 for the count, 0.25
// for times unless told), so that a frame of the board's 50 ms period comes
// every 0.5 s (0.2 s) of real time: under the count the programs run tens of
// times slower and would otherwise fall behind the board, so that the UI
// thread's timers (battery, clock) would weigh more per frame than on the
// instrument. The frames counted are printed beside those the board's pace gives.
//
// With --counts the UI thread's counts are kept in DIR
// (<program>-<build>-<round>.out) for callgrind_annotate.
//
// Goal: each program's frame at most 0.7 of its reference's. Run by hand (about
// 90 s a program in a round under the count, after the images are laid out),
// pinned as the figures in bench/README.md were taken.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchSpawn.h"
#include "bench/support/ProcessCpu.h"
#include "bench/support/SamplingPrograms.h"
#include "platform/system/ImagePath.h"
#include "platform/system/Shell.h"
#include "platform/testing/bench/BenchControl.h"
#include "platform/testing/harness/ControlChannel.h"
#include "platform/testing/harness/TestImage.h"
#include "platform/text/Codepage.h"

extern char** environ;

namespace
{

namespace pt = platform::testing;
using bench::SamplingProgram;

constexpr double kGoal = 0.7;
constexpr int kStartLimitMs = 120000;
constexpr double kFramePeriodMs = 50; // the board's default
constexpr int kSettleFrames = 10;     // after the tap, before counting
constexpr int kWarmFrames = 4;        // counted, then zeroed

#ifdef R8_BENCH_VALGRIND
const char* const kValgrind = R8_BENCH_VALGRIND;
const char* const kCallgrindControl = R8_BENCH_CALLGRIND_CONTROL;
#else
const char* const kValgrind = "";
const char* const kCallgrindControl = "";
#endif
#ifdef R8_BENCH_EMULATED_COUNT
const char* const kEmulatedCount = R8_BENCH_EMULATED_COUNT;
#else
const char* const kEmulatedCount = "";
#endif

// What a frame's cost is measured in.
enum class Mode { Callgrind, Emulator, Time };

struct Options {
    std::string referenceBuild;
    std::vector<const SamplingProgram*> programs;
    int rounds = 1;
    int seconds = 50;
    double clockRate = 0; // 0: the mode's own
    bool time = false;
    Mode mode = Mode::Callgrind;
    std::string countsFolder;
};

// One build's side of a program.
struct Side {
    bool reference = false;
    std::string imageRoot;
    std::string countFolder; // where callgrind or the emulator writes its counts
    bench::SamplingStart start;
};

const char* SideName(const Side& s)
{
    return s.reference ? "reference" : "ours";
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Runs a tool, its output left out, and waits for it; its exit status, -1
// when it could not run.
int RunTool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program at `cePath` of the current image under callgrind, with
// its counting off, as the harness starts a program (the test-control channel,
// the offscreen screen, the CE path and image it was started from); -1 when it
// could not be started.
pid_t StartCounted(const std::string& cePath, const std::string& countFolder)
{
    const std::u16string ce = platform::text::Utf8ToWide(cePath);
    const auto resolved = platform::imagepath::ResolveFile(ce, false);
    if (resolved.error != ERROR_SUCCESS) return -1;
    const char* replaced[] = {"R8_DEVICE_ROOT=", "R8_CE_PATH=", "R8_TEST_CONTROL=", "QT_QPA_PLATFORM=", "DISPLAY="};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [&](const char* name) { return entry.rfind(name, 0) == 0; }))
            env.push_back(entry);
    }
    env.push_back("R8_DEVICE_ROOT=" + std::string(std::getenv("R8_DEVICE_ROOT")));
    env.push_back("R8_CE_PATH=" + platform::text::WideToUtf8(platform::imagepath::NormaliseCePath(ce)));
    env.push_back(std::string(pt::kTestControlVariable) + "=1");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<std::string> args = {kValgrind,
                                     "--tool=callgrind",
                                     "--quiet",
                                     "--instr-atstart=no",
                                     "--separate-threads=yes",
                                     "--callgrind-out-file=" + countFolder + "/cg.%p",
                                     resolved.hostPath};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    long pid = -1;
    return platform::shell::SpawnClean(args[0], argv, envp, pid) == 0 ? static_cast<pid_t>(pid) : -1;
}

bool Control(pid_t pid, const char* what)
{
    return RunTool({kCallgrindControl, what, std::to_string(pid)}) == 0;
}

// The UI thread's count in a callgrind file: its instructions, and the frames,
// the calls of a frame handler (OnFrameReady of the main dialog's class or a
// base) from anything but another frame handler.
struct UiCount {
    double instructions = -1;
    long frames = 0;
};

UiCount ReadCount(const std::string& path)
{
    UiCount count;
    std::ifstream in(path);
    std::map<std::string, std::string> names; // "(id)" -> name
    auto name = [&](const std::string& rest) {
        // "(id) name" defines, "(id)" refers, a bare name is itself.
        if (rest.empty() || rest[0] != '(') return rest;
        const auto close = rest.find(')');
        if (close == std::string::npos) return rest;
        const std::string id = rest.substr(0, close + 1);
        if (close + 1 < rest.size()) names[id] = rest.substr(close + 2);
        return names[id];
    };
    auto isHandler = [](const std::string& fn) { return fn.find("::OnFrameReady(") != std::string::npos; };
    std::string fn, cfn;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("totals:", 0) == 0) {
            count.instructions = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
        } else if (line.rfind("fn=", 0) == 0) {
            fn = name(line.substr(3));
        } else if (line.rfind("cfn=", 0) == 0) {
            cfn = name(line.substr(4));
        } else if (line.rfind("calls=", 0) == 0) {
            if (isHandler(cfn) && !isHandler(fn)) count.frames += std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return count;
}

// The counts written for `pid` at its first dump: the UI thread's file ends
// in "-01" (the process's first thread).
UiCount CountOf(const std::string& folder, pid_t pid)
{
    const std::string path = folder + "/cg." + std::to_string(pid) + ".1-01";
    // The control tool returns once the program has taken the request; the
    // file ends with its totals.
    for (int wait = 0; wait < 600; ++wait) {
        const UiCount count = ReadCount(path);
        if (count.instructions >= 0) return count;
        Sleep(0.1);
    }
    return {};
}

// The main thread's instructions so far in the emulator's count file (its
// first slot); -1 when there is none. The bench reads the slot while the
// emulator writes it: two reads that agree within far less than a word's
// range are whole.
double EmulatedInstructions(const std::string& path)
{
    auto read = [&]() -> double {
        std::ifstream in(path, std::ios::binary);
        unsigned char bytes[8];
        if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return -1;
        double value = 0;
        for (int i = 7; i >= 0; --i)
            value = value * 256 + bytes[i];
        return value;
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        const double first = read(), second = read();
        if (first < 0 || second < 0) return -1;
        if (second >= first && second - first < 2147483648.0) return second;
    }
    return -1;
}

// The UI thread (the first, its id the process's) of a running process: its
// processor time (to the nanosecond where the kernel tells it) and voluntary
// context switches so far.
bench::ThreadSwitches UiThread(pid_t pid)
{
    const auto threads = bench::Switches(pid);
    const auto it = threads.find(std::to_string(pid));
    if (it == threads.end()) return {};
    bench::ThreadSwitches ui = it->second;
    const double ran = bench::ThreadRunSeconds(pid, pid);
    if (ran >= 0) ui.cpuSeconds = ran;
    return ui;
}

struct Measured {
    bool ok = false;
    double perFrame = 0; // instructions, or processor seconds
    double frames = 0;   // counted, or the UI thread's wake-ups a second
    double paced = 0;    // the frames the board's pace gives the span
};

// Why a start no longer counts ("" while it samples with its image's board).
std::string LostWhy(bench::SamplingStart& start, const std::string& imageRoot)
{
    if (bench::StillSampling(start, imageRoot)) return "";
    const std::string caption = start.control ? bench::SampleCaption(*start.control) : std::string();
    return "Sample reads \"" + caption + "\" (\"" + start.idleCaption + "\" before the tap), the board's owner is " +
           std::to_string(bench::BoardOwner(imageRoot)) + " (the start is " + std::to_string(start.pid) + ")";
}

// One round of a program: both builds' starts side by side.
std::vector<Measured> MeasureProgram(const SamplingProgram& program, std::vector<Side>& sides, const Options& o,
                                     double rate, int round)
{
    const bool counted = o.mode == Mode::Callgrind;
    const bool emulated = o.mode == Mode::Emulator;
    std::vector<double> instructionsBefore(sides.size(), -1);
    const double framePeriodS = kFramePeriodMs / 1000.0 / rate;
    std::vector<Measured> out(sides.size());
    for (Side& s : sides) {
        bench::MakeCurrent(s.imageRoot);
        if (counted) {
            std::filesystem::remove_all(s.countFolder);
            std::filesystem::create_directories(s.countFolder);
            s.start.pid = StartCounted(program.cePath, s.countFolder);
        } else if (emulated) {
            // The emulator the harness starts the program under loads the count.
            std::filesystem::remove_all(s.countFolder);
            std::filesystem::create_directories(s.countFolder);
            ::setenv("QEMU_PLUGIN", (std::string(kEmulatedCount) + ",counts=" + s.countFolder + "/insns").c_str(), 1);
            s.start.pid = pt::StartProgram(program.cePath);
            ::unsetenv("QEMU_PLUGIN");
        } else {
            s.start.pid = pt::StartProgram(program.cePath);
        }
        bench::TapSample(program, s.start, kStartLimitMs);
        if (!s.start.sampling)
            std::printf("%-10s %-9s not sampling (%s)\n", program.name, SideName(s),
                        s.start.pid <= 0 ? "not started" : "Sample not taken");
    }
    Sleep(kSettleFrames * framePeriodS);
    std::vector<bench::ThreadSwitches> before(sides.size());
    if (counted) {
        for (Side& s : sides)
            if (s.start.sampling) Control(s.start.pid, "--instr=on");
        Sleep(kWarmFrames * framePeriodS);
        for (Side& s : sides)
            if (s.start.sampling) Control(s.start.pid, "--zero");
    } else {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (!sides[i].start.sampling) continue;
            before[i] = UiThread(sides[i].start.pid);
            if (emulated) instructionsBefore[i] = EmulatedInstructions(sides[i].countFolder + "/insns");
        }
    }
    const auto from = std::chrono::steady_clock::now();
    Sleep(o.seconds);
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    for (std::size_t i = 0; i < sides.size(); ++i) {
        Side& s = sides[i];
        Measured& m = out[i];
        if (!s.start.sampling) {
            bench::EndStart(s.start);
            continue;
        }
        bench::MakeCurrent(s.imageRoot);
        m.paced = span / framePeriodS;
        if (counted) {
            const pid_t pid = s.start.pid;
            const bool dumped = Control(pid, "--dump");
            const std::string lost = LostWhy(s.start, s.imageRoot);
            bench::EndStart(s.start);
            const UiCount c = dumped ? CountOf(s.countFolder, pid) : UiCount{};
            if (!o.countsFolder.empty()) {
                std::error_code ec;
                std::filesystem::create_directories(o.countsFolder, ec);
                std::filesystem::copy_file(s.countFolder + "/cg." + std::to_string(pid) + ".1-01",
                                           o.countsFolder + "/" + program.name + "-" + SideName(s) + "-" +
                                               std::to_string(round) + ".out",
                                           std::filesystem::copy_options::overwrite_existing, ec);
            }
            if (!lost.empty()) {
                std::printf("%-10s %-9s no longer counts: %s\n", program.name, SideName(s), lost.c_str());
                continue;
            }
            if (c.instructions <= 0 || c.frames <= 0) {
                std::printf("%-10s %-9s no count of its UI thread (%s)\n", program.name, SideName(s),
                            dumped ? "no frames in it" : "not written");
                continue;
            }
            m.perFrame = c.instructions / static_cast<double>(c.frames);
            m.frames = static_cast<double>(c.frames);
            m.ok = true;
        } else {
            const bench::ThreadSwitches after = UiThread(s.start.pid);
            const double instructions = emulated ? EmulatedInstructions(s.countFolder + "/insns") : 0;
            const std::string lost = after.name.empty() ? "ended" : LostWhy(s.start, s.imageRoot);
            bench::EndStart(s.start);
            if (!lost.empty()) {
                std::printf("%-10s %-9s no longer counts: %s\n", program.name, SideName(s), lost.c_str());
                continue;
            }
            m.frames = static_cast<double>(after.switches - before[i].switches) / span;
            if (emulated) {
                if (instructionsBefore[i] < 0 || instructions <= instructionsBefore[i]) {
                    std::printf("%-10s %-9s no count of its UI thread from the emulator\n", program.name, SideName(s));
                    continue;
                }
                m.perFrame = (instructions - instructionsBefore[i]) / m.paced;
            } else {
                m.perFrame = (after.cpuSeconds - before[i].cpuSeconds) / m.paced;
            }
            m.ok = m.perFrame > 0;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    bench::StartProgramsUnderBuildEmulator();
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* key) -> const char* {
            const std::size_t n = std::strlen(key);
            return arg.compare(0, n, key) == 0 ? arg.c_str() + n : nullptr;
        };
        if (const char* v = value("--reference=")) {
            o.referenceBuild = v;
        } else if (const char* v = value("--rounds=")) {
            o.rounds = std::atoi(v);
        } else if (const char* v = value("--seconds=")) {
            o.seconds = std::atoi(v);
        } else if (const char* v = value("--clock-rate=")) {
            o.clockRate = std::atof(v);
        } else if (arg == "--time") {
            o.time = true;
        } else if (const char* v = value("--counts=")) {
            o.countsFolder = v;
        } else if (const SamplingProgram* p = bench::FindSamplingProgram(arg)) {
            o.programs.push_back(p);
        } else {
            o.referenceBuild.clear();
            break;
        }
    }
    if (o.referenceBuild.empty() || o.rounds <= 0 || o.seconds <= 0 || o.clockRate < 0) {
        std::fprintf(stderr,
                     "usage: %s --reference=BUILD_DIR [strength|flaw|crack ...] [--rounds=N] [--seconds=S] "
                     "[--clock-rate=R] [--time] [--counts=DIR]\n",
                     argv[0]);
        return 2;
    }
    if (o.programs.empty())
        for (const SamplingProgram& p : bench::kSamplingPrograms)
            o.programs.push_back(&p);
    const std::string referenceSource = bench::SourceOf(o.referenceBuild);
    if (referenceSource.empty()) {
        std::fprintf(stderr, "%s: %s is no build folder (no CMakeCache.txt naming its source)\n", argv[0],
                     o.referenceBuild.c_str());
        return 2;
    }
    if (o.time) {
        o.mode = Mode::Time;
    } else if (*kEmulatedCount) {
        o.mode = Mode::Emulator;
        std::printf("the programs run under an emulator: instructions of the instrument's instruction set counted "
                    "by the emulator, over the frames of the board's pace (ratios only: the device's time per "
                    "instruction is not the emulator's)\n");
    } else if (!*kValgrind || !*kCallgrindControl) {
        std::printf("no instruction count here (valgrind not found, or the build runs under an emulator that "
                    "cannot count): processor time\n");
        o.mode = Mode::Time;
        o.time = true;
    }
    const double rate = o.clockRate > 0 ? o.clockRate : o.time ? 0.25 : 0.1;
    std::printf("UI thread per sampling frame, %s; clock at %.3g (a frame every %.2f s), spans of %d s\n",
                o.time ? "processor time" : "instructions", rate, kFramePeriodMs / 1000.0 / rate, o.seconds);

    // Each build's image of each program; the clock set before any program starts.
    std::vector<std::unique_ptr<pt::TestImage>> images;
    std::map<const SamplingProgram*, std::vector<Side>> sidesOf;
    for (const SamplingProgram* program : o.programs)
        for (const bool reference : {false, true}) {
            images.push_back(reference ? bench::MakeImage(referenceSource, o.referenceBuild)
                                       : bench::MakeImage(R8_BENCH_SOURCE_DIR, R8_BENCH_BUILD_DIR));
            pt::SetClockRate(rate);
            Side side;
            side.reference = reference;
            side.imageRoot = images.back()->Root();
            side.countFolder = side.imageRoot + "/.bench-counts";
            sidesOf[program].push_back(std::move(side));
        }

    bool met = true, all = true;
    for (int round = 1; round <= o.rounds; ++round)
        for (const SamplingProgram* program : o.programs) {
            std::vector<Side>& sides = sidesOf[program];
            const std::vector<Measured> m = MeasureProgram(*program, sides, o, rate, round);
            for (std::size_t i = 0; i < sides.size(); ++i) {
                if (!m[i].ok) {
                    all = false;
                    continue;
                }
                if (o.mode == Mode::Emulator)
                    std::printf("round %d %-10s %-9s %12.0f instructions a frame (%.0f frames at the board's pace), "
                                "%.1f wakes/s\n",
                                round, program->name, SideName(sides[i]), m[i].perFrame, m[i].paced, m[i].frames);
                else if (o.time)
                    std::printf("round %d %-10s %-9s %10.1f us a frame (%.0f frames at the board's pace), "
                                "%.1f wakes/s\n",
                                round, program->name, SideName(sides[i]), 1e6 * m[i].perFrame, m[i].paced, m[i].frames);
                else
                    std::printf("round %d %-10s %-9s %12.0f instructions a frame over %.0f frames (%.0f at the "
                                "board's pace)\n",
                                round, program->name, SideName(sides[i]), m[i].perFrame, m[i].frames, m[i].paced);
            }
            if (!m[0].ok || !m[1].ok || m[1].perFrame <= 0) continue;
            const double ratio = m[0].perFrame / m[1].perFrame;
            const bool holds = ratio <= kGoal;
            met = met && holds;
            std::printf("round %d %s ours / reference per frame: %.3f  goal <= %.1f  %s\n", round, program->name, ratio,
                        kGoal, holds ? "met" : "MISSED");
            std::fflush(stdout);
        }
    // Images end in the reverse order of their making, the last one current.
    if (!images.empty()) bench::MakeCurrent(images.back()->Root());
    while (!images.empty())
        images.pop_back();
    return met && all ? 0 : 1;
}
