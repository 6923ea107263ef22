/*
 * Tests the crash handler by running crashing roles in separate child processes. Each child stores
 * a report path in g_report, registers a handler through coredll.dll's ordinal export, and then
 * faults or raises a signal. Handlers append lines to that file, and the parent reads it back
 * after the child has died by its own signal. The cases cover chunked stack walks, a hung handler
 * that must be killed, each fatal signal, a fault in code without unwind entries, the walker's
 * argument checks, and the formatting of the crash's event-log line.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/CrashHandler.h"
#include "platform/system/Module.h"
#include "platform/threads/ThreadApi.h"
#include "tests/platform/system/NoUnwindCrash.h"
#include "tests/platform/system/SystemTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempImage.h"

namespace
{

// Where the callback writes; set before the crash (the callback runs in a copy
// of the crashed process). A crashing child takes it as its first argument.
char g_report[4096];

void Append(const char* text)
{
    // Opening and closing the file for every line leaves nothing buffered, so lines already
    // written survive when a handler hangs or is killed.
    int fd = open(g_report, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    ssize_t n = write(fd, text, std::strlen(text));
    (void)n;
    close(fd);
}

// The programs' handler: chunks of 256 frames until a call returns fewer, one
// "0x%llx" line per frame, each chunk's count, then an end line.
int WritingHandler(PVOID)
{
    // The walker is looked up by name and called through a function pointer, as a program using
    // the library would. If the lookup fails, the handler writes nothing.
    HMODULE core = LoadLibrary(u"coredll.dll");
    using Walker = ULONG (*)(HANDLE, ULONG, CallSnapshot*, DWORD, DWORD);
    auto walk = reinterpret_cast<Walker>(GetProcAddress(core, u"GetThreadCallStack"));
    if (!walk) return 1;
    CallSnapshot frames[256];
    DWORD skip = 0;
    ULONG n = 0;
    char line[64];
    do {
        // skip grows by each chunk's count, so the next call resumes where the last one stopped. A
        // full chunk of 256 means more may follow, and a short chunk ends the loop. For example,
        // 300 frames give 256 then 44, and exactly 256 frames give 256 then a final call returning
        // 0.
        n = walk(GetCurrentThread(), 256, frames, 0, skip);
        for (ULONG i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "0x%llx\n", static_cast<unsigned long long>(frames[i].dwReturnAddr));
            Append(line);
        }
        std::snprintf(line, sizeof line, "count %lu\n", static_cast<unsigned long>(n));
        Append(line);
        skip += n;
    } while (n == 256);
    Append("end\n");
    return 1;
}

// Writes its pid, then blocks forever, so the test can check that the handler process is killed
// after the timeout.
int HangingHandler(PVOID)
{
    char line[32];
    std::snprintf(line, sizeof line, "pid %d\n", static_cast<int>(getpid()));
    Append(line);
    for (;;)
        pause();
}

// Records the handler's own pid and the signal from CRASH_INFORMATION. The test can then check the
// reported signal and that the handler ran in another process.
int RecordingHandler(PVOID info)
{
    char line[64];
    std::snprintf(line, sizeof line, "pid %d signal %u\n", static_cast<int>(getpid()),
                  static_cast<const CRASH_INFORMATION*>(info)->dwSignal);
    Append(line);
    return 1;
}

void Register(PCRASH_HANDLER handler)
{
    auto reg = reinterpret_cast<PFN_REGISTER_CRASH_HANDLER>(
        GetProcAddress(LoadLibrary(u"coredll.dll"), MAKEINTRESOURCE(R8_CRASH_HANDLER_ORDINAL)));
    // Exit code 7 marks a failed registration, which differs from the signal death every test
    // expects.
    if (!reg || !reg(1, handler)) _exit(7);
}

int Recurse(int depth, int* probe);
// Called through a pointer the optimiser cannot see through, so every level
// keeps its own frame with the same return address.
int (*volatile g_recurse)(int, int*) = Recurse;

__attribute__((noinline)) int Recurse(int depth, int* probe)
{
    // At depth 0 the function either measures the stack, when probe is set, or faults with a store
    // to a low unmapped address.
    if (depth == 0) {
        if (probe) {
            static CallSnapshot frames[4096];
            *probe = static_cast<int>(GetThreadCallStack(GetCurrentThread(), 4096, frames, 0, 0));
            return 0;
        }
        volatile std::uintptr_t unmapped = 16;
        *reinterpret_cast<volatile int*>(unmapped) = 1;
        return 0;
    }
    // Adding 1 after the call keeps it out of tail position, so each level leaves a frame.
    return g_recurse(depth - 1, probe) + 1;
}

// Crashes with exactly `frames` return addresses on the stack.
void CrashWithStackOf(int frames)
{
    // base is the depth-0 frame count along this same call path, so recursing frames - base levels
    // brings the total to frames at the fault. For example, with base 12 and frames 300, the call
    // adds 288 levels.
    int base = 0;
    g_recurse(0, &base);
    g_recurse(frames - base, nullptr);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string ReportPath(const r8test::TempImage& image)
{
    std::string path = image.Host("report.txt");
    std::snprintf(g_report, sizeof g_report, "%s", path.c_str());
    return path;
}

// Args: the report's path, the depth of the stack it crashes with.
const r8test::ChildRole kDeepCrash("crash.deep", [](const r8test::ChildArgs& args) {
    // g_report must be set before registering, because the handler only sees what the process held
    // when it crashed.
    std::snprintf(g_report, sizeof g_report, "%s", args.at(0).c_str());
    Register(WritingHandler);
    CrashWithStackOf(std::stoi(args.at(1)));
    return 0;
});

// Args: the report's path.
const r8test::ChildRole kHungHandlerCrash("crash.hung-handler", [](const r8test::ChildArgs& args) {
    std::snprintf(g_report, sizeof g_report, "%s", args.at(0).c_str());
    Register(HangingHandler);
    CrashWithStackOf(40);
    return 0;
});

// Args: the report's path. Writes where the failing function starts
// ("function 0x..."), then crashes in it.
const r8test::ChildRole kNoUnwindCrash("crash.no-unwind", [](const r8test::ChildArgs& args) {
    std::snprintf(g_report, sizeof g_report, "%s", args.at(0).c_str());
    char line[64];
    std::snprintf(line, sizeof line, "function 0x%llx\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&R8StoreWithoutUnwindTables)));
    Append(line);
    Register(WritingHandler);
    volatile std::uintptr_t unmapped = 16;
    R8StoreWithoutUnwindTables(reinterpret_cast<volatile int*>(unmapped));
    return 0;
});

} // namespace

struct StackCase {
    int frames;
    ULONG first;
    ULONG second;
};

class CrashStack : public testing::TestWithParam<StackCase>
{
};

TEST_P(CrashStack, HandlerReadsTheStackInChunksOf256InnermostFirst)
{
    const auto& c = GetParam();
    r8test::TempImage image;
    std::string report = ReportPath(image);
    pid_t child = r8test::StartChildRole("crash.deep", {report, std::to_string(c.frames)});
    ASSERT_GT(child, 0);
    int status = r8test::WaitChild(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV) << "the process ends by its own signal";

    auto lines = Lines(r8test::ReadHostFile(report));
    std::vector<std::string> expectedTail = {"count " + std::to_string(c.first)};
    // One line per frame, plus two count lines and the end line. For example, 300 frames give 303
    // lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.frames) + 3) << r8test::ReadHostFile(report);
    // Index 256 is the first chunk's count, directly after its 256 frame lines. With exactly 256
    // frames, index 257 then holds "count 0".
    EXPECT_EQ(lines[256], "count " + std::to_string(c.first));
    EXPECT_EQ(lines[lines.size() - 2], "count " + std::to_string(c.second));
    EXPECT_EQ(lines.back(), "end");
    // Frame 0 is the failing store; the next levels all return into Recurse at
    // the same place, which only holds when the frames come innermost first.
    std::vector<std::string> frames;
    for (const auto& l : lines)
        if (l.rfind("0x", 0) == 0) frames.push_back(l);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.frames));
    EXPECT_NE(frames[0], frames[1]);
    for (int i = 2; i < 100; ++i)
        EXPECT_EQ(frames[i], frames[1]) << i;
    for (const auto& f : frames)
        EXPECT_NE(f.substr(0, 3), "0x0") << "no leading zeros";
}

// 300 frames split into 256 + 44. Exactly 256 frames give a full chunk and then an empty one,
// which checks that the loop stops on a zero count.
INSTANTIATE_TEST_SUITE_P(Cases, CrashStack, testing::Values(StackCase{300, 256, 44}, StackCase{256, 256, 0}));

TEST(CrashHandler, HungHandlerIsKilledAndTheProcessStillEnds)
{
    r8test::TempImage image;
    // A 300 ms handler timeout keeps the test short, and the hung handler must be killed once it
    // expires.
    image.SetBench("crash", "handler_timeout_ms", "300");
    std::string report = ReportPath(image);
    pid_t child = r8test::StartChildRole("crash.hung-handler", {report});
    ASSERT_GT(child, 0);
    int status = r8test::WaitChild(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    auto lines = Lines(r8test::ReadHostFile(report));
    ASSERT_EQ(lines.size(), 1u);
    // Skips the "pid " prefix to read the handler's pid.
    pid_t handlerPid = std::atoi(lines[0].c_str() + 4);
    ASSERT_GT(handlerPid, 0);
    EXPECT_NE(handlerPid, child) << "the handler runs in a child of the crashed process";
    // kill with signal 0 only probes whether the process exists; ESRCH means it does not.
    EXPECT_EQ(kill(handlerPid, 0), -1) << "the hung handler is gone, not left behind";
    EXPECT_EQ(errno, ESRCH);
    // The crash is still logged with signal 11 even though its handler was killed.
    EXPECT_NE(r8test::ReadHostFile(image.Host(".platform/events.log")).find(" crash 11"), std::string::npos);
}

struct SignalCase {
    const char* name;
    void (*crash)();
    int signal;
};

class CrashSignals : public testing::TestWithParam<SignalCase>
{
};

// Each case ends the process a different way. The last case faults on a thread other than the one
// that registered the handler. The lambdas capture nothing, so they convert to plain function
// pointers.
const SignalCase kSignalCases[] = {
    {"abort", [] { std::abort(); }, SIGABRT},
    {"bus", [] { raise(SIGBUS); }, SIGBUS},
    {"illegal", [] { raise(SIGILL); }, SIGILL},
    {"arithmetic", [] { raise(SIGFPE); }, SIGFPE},
    {"fromAnotherThread",
     [] {
         HANDLE t = CreateThread(
             nullptr, 0,
             [](LPVOID) -> DWORD {
                 CrashWithStackOf(30);
                 return 0;
             },
             nullptr, 0, nullptr);
         // The main thread waits, which keeps the process alive until the worker faults.
         WaitForSingleObject(t, INFINITE);
     },
     SIGSEGV},
};

// Args: the report's path, the case's name.
const r8test::ChildRole kSignalCrash("crash.signal", [](const r8test::ChildArgs& args) {
    std::snprintf(g_report, sizeof g_report, "%s", args.at(0).c_str());
    Register(RecordingHandler);
    for (const SignalCase& c : kSignalCases)
        if (args.at(1) == c.name) c.crash();
    return 0;
});

TEST_P(CrashSignals, EveryFatalSignalRunsTheHandlerAndEndsTheProcess)
{
    r8test::TempImage image;
    std::string report = ReportPath(image);
    pid_t child = r8test::StartChildRole("crash.signal", {report, GetParam().name});
    ASSERT_GT(child, 0);
    int status = r8test::WaitChild(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
    int pid = 0;
    unsigned sig = 0;
    ASSERT_EQ(std::sscanf(r8test::ReadHostFile(report).c_str(), "pid %d signal %u", &pid, &sig), 2);
    EXPECT_EQ(sig, static_cast<unsigned>(GetParam().signal));
    // The recorded pid must differ from the child's, because the handler runs in another process.
    EXPECT_NE(pid, child);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashSignals, testing::ValuesIn(kSignalCases),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST(CrashHandler, OutsideACrashTheWalkerGivesTheCallersStack)
{
    CallSnapshot frames[8];
    ULONG n = GetThreadCallStack(GetCurrentThread(), 8, frames, 0, 0);
    // With an 8-slot buffer and a deeper stack, the walker fills exactly the buffer.
    EXPECT_EQ(n, 8u);
    // A skip beyond the stack depth yields 0. So do an unknown thread handle and the
    // STACKSNAP_EXTENDED_INFO flag. Registration rejects a first argument other than 1 and a null
    // handler.
    EXPECT_EQ(GetThreadCallStack(GetCurrentThread(), 8, frames, 0, 100000), 0u);
    EXPECT_EQ(GetThreadCallStack(reinterpret_cast<HANDLE>(0x1234), 8, frames, 0, 0), 0u);
    EXPECT_EQ(GetThreadCallStack(GetCurrentThread(), 8, frames, STACKSNAP_EXTENDED_INFO, 0), 0u);
    EXPECT_FALSE(platform::RegisterCrashHandler(2, WritingHandler));
    EXPECT_FALSE(platform::RegisterCrashHandler(1, nullptr));
}

// The crash's event log line counts milliseconds of uptime as the log's other
// lines do, past the 2^31 ms (24.8 days) that a 32-bit count holds.
TEST(CrashHandler, EventLineStampsHoldPastTwentyFourDaysOfUptime)
{
    struct Case {
        std::int64_t seconds;
        long nanoseconds;
        std::int64_t ms;
        const char* line;
    } const cases[] = {
        {12, 345678901, 12345, "12345 4321 R8Main.exe crash 11\n"},
        {2147483, 647999999, 2147483647, "2147483647 4321 R8Main.exe crash 11\n"},
        {2147483, 648000000, 2147483648, "2147483648 4321 R8Main.exe crash 11\n"},
        {4294967, 296123456, 4294967296, "4294967296 4321 R8Main.exe crash 11\n"},
        {31536000 * 10LL, 999999999, 315360000999, "315360000999 4321 R8Main.exe crash 11\n"},
    };
    for (const Case& c : cases) {
        // Nanoseconds are truncated to whole milliseconds. For example, 12 s 345678901 ns gives
        // 12345, and 2147483 s 648000000 ns gives 2147483648, one past the signed 32-bit maximum.
        EXPECT_EQ(platform::CrashClockMs(c.seconds, c.nanoseconds), c.ms) << c.seconds;
        char line[256];
        // The line holds milliseconds, pid, program name, "crash" and the signal number, then a
        // newline. n is its length without any terminator.
        const std::size_t n = platform::FormatCrashEvent(line, sizeof line, c.ms, 4321, "R8Main.exe", SIGSEGV);
        EXPECT_EQ(std::string(line, n), c.line);
    }
    // An 8-byte buffer keeps seven digits and the newline with no terminator. The line is cut
    // short but still ends in a newline, and the return counts only the bytes written.
    char cut[8];
    EXPECT_EQ(std::string(cut, platform::FormatCrashEvent(cut, sizeof cut, 2147483648, 4321, "R8Main.exe", 11)),
              "2147483\n");
}

// A crash in a function the walker has no unwind entry for still reports where
// it happened: the first frame is the failing instruction in that function.
TEST(CrashHandler, CrashWithoutUnwindEntriesStillGivesTheFailingInstruction)
{
    r8test::TempImage image;
    std::string report = ReportPath(image);
    pid_t child = r8test::StartChildRole("crash.no-unwind", {report});
    ASSERT_GT(child, 0);
    int status = r8test::WaitChild(child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    auto lines = Lines(r8test::ReadHostFile(report));
    // The report needs at least the function line, one frame, a count line and the end line.
    ASSERT_GE(lines.size(), 4u) << r8test::ReadHostFile(report);
    unsigned long long function = 0, first = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "function 0x%llx", &function), 1);
    ASSERT_EQ(std::sscanf(lines[1].c_str(), "0x%llx", &first), 1) << "no frame: " << lines[1];
    function &= ~1ull; // a Thumb function's address carries its mode in bit 0
    // The first frame must lie within 256 bytes after the function's start, which places it at the
    // faulting store itself rather than at a caller.
    EXPECT_GE(first, function);
    EXPECT_LT(first, function + 256) << "the first frame lies in the failing function";
    EXPECT_EQ(lines.back(), "end");
}
