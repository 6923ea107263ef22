#include "platform/system/CrashHandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/BenchSettings.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/devices/EventLog.h"
#include "platform/threads/ThreadApi.h"

namespace
{

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 4096;
constexpr std::size_t kAltStackBytes = 256 * 1024;

// Everything the signal handler touches is static and prepared at registration.
void* g_frames[kMaxFrames];
std::atomic<int> g_frameCount{-1}; // -1: no crash captured in this process
std::atomic<PCRASH_HANDLER> g_handler{nullptr};
std::atomic<long> g_timeoutMs{5000};
std::atomic<long> g_reportingTid{0};
CRASH_INFORMATION g_info;
char g_eventLogPath[4096];
char g_programName[64];

long CurrentTid()
{
    return static_cast<long>(syscall(SYS_gettid));
}

std::uintptr_t InterruptedPc(void* context)
{
    auto* uc = static_cast<ucontext_t*>(context);
    if (!uc) return 0;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#elif defined(__arm__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.arm_pc);
#else
    return 0;
#endif
}

std::int64_t MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return platform::CrashClockMs(ts.tv_sec, ts.tv_nsec);
}

// Async-signal-safe decimal formatting.
char* AppendNumber(char* out, char* end, std::int64_t value)
{
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    std::uint64_t v = negative ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    if (negative && out < end) *out++ = '-';
    while (n > 0 && out < end)
        *out++ = digits[--n];
    return out;
}

char* AppendText(char* out, char* end, const char* text)
{
    while (*text && out < end)
        *out++ = *text++;
    return out;
}

// One line in the event log's form, written with one write().
void LogCrashEvent(int sig)
{
    if (!g_eventLogPath[0]) return;
    char line[256];
    const std::size_t length =
        platform::FormatCrashEvent(line, sizeof line, MonotonicMs(), static_cast<long>(getpid()), g_programName, sig);
    int fd = platform::OpenRegular(g_eventLogPath, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0) return;
    ssize_t r = write(fd, line, length);
    (void)r;
    close(fd);
}

// Default action back, and the signal again: it is blocked while the handler runs,
// so it arrives as soon as the handler returns.
void EndBySignal(int sig)
{
    struct sigaction dfl {
    };
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

void RunCallbackInChild(PCRASH_HANDLER handler)
{
    // _Fork runs no fork handlers, which could wait on locks the failing thread holds.
    pid_t child = _Fork();
    if (child < 0) return;
    if (child == 0) {
        struct sigaction dfl {
        };
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int s : kFatalSignals)
            sigaction(s, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int result = handler(&g_info);
        _exit(result == 1 ? 0 : 1);
    }
    const std::int64_t deadline = MonotonicMs() + g_timeoutMs.load();
    for (;;) {
        int status = 0;
        pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child || (r < 0 && errno != EINTR)) return;
        if (MonotonicMs() >= deadline) break;
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

void OnFatalSignal(int sig, siginfo_t* info, void* context)
{
    long tid = CurrentTid();
    long expected = 0;
    if (!g_reportingTid.compare_exchange_strong(expected, tid)) {
        if (expected == tid) {
            EndBySignal(sig);
            return;
        }
        for (;;)
            pause(); // the reporting thread ends the process
    }
    int n = backtrace(g_frames, kMaxFrames);
    // Drop this handler's frames: the report starts at the interrupted instruction.
    std::uintptr_t pc = InterruptedPc(context);
    int start = -1;
    for (int i = 0; i < n && start < 0; ++i)
        if (reinterpret_cast<std::uintptr_t>(g_frames[i]) == pc) start = i;
    if (start < 0 && pc != 0) {
        // The walk did not reach the interrupted function: an ARM unwinder stops
        // at a function without unwind entries (most of the C library's on
        // armhf) before it records it. The report then holds that instruction
        // alone rather than nothing, or the handler's own frames.
        g_frames[0] = reinterpret_cast<void*>(pc);
        g_frameCount.store(1);
    } else {
        if (start < 0) start = n >= 2 ? 2 : n;
        std::memmove(g_frames, g_frames + start, static_cast<std::size_t>(n - start) * sizeof(void*));
        g_frameCount.store(n - start);
    }
    g_info.dwSignal = static_cast<DWORD>(sig);
    g_info.pvFaultAddress = info ? info->si_addr : nullptr;
    if (PCRASH_HANDLER handler = g_handler.load()) RunCallbackInChild(handler);
    LogCrashEvent(sig);
    EndBySignal(sig);
}

struct AltStack {
    void* base = nullptr;
    ~AltStack()
    {
        if (!base) return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == base) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }
        munmap(base, kAltStackBytes);
    }
};

} // namespace

namespace platform
{

std::int64_t CrashClockMs(std::int64_t seconds, long nanoseconds)
{
    return seconds * 1000 + nanoseconds / 1000000;
}

std::size_t FormatCrashEvent(char* out, std::size_t size, std::int64_t ms, long pid, const char* program, int signal)
{
    if (size == 0) return 0;
    char* end = out + size - 1; // room for the line end
    char* p = AppendNumber(out, end, ms);
    p = AppendText(p, end, " ");
    p = AppendNumber(p, end, pid);
    p = AppendText(p, end, " ");
    p = AppendText(p, end, program);
    p = AppendText(p, end, " crash ");
    p = AppendNumber(p, end, signal);
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

void PrepareThreadForCrashes()
{
    thread_local AltStack mine;
    if (mine.base) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackBytes)
        return;
    void* base = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    stack_t stack{};
    stack.ss_sp = base;
    stack.ss_size = kAltStackBytes;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(base, kAltStackBytes);
        return;
    }
    mine.base = base;
}

BOOL RegisterCrashHandler(DWORD install, PCRASH_HANDLER handler)
{
    if (install == 0) {
        g_handler.store(nullptr);
        struct sigaction dfl {
        };
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int s : kFatalSignals)
            sigaction(s, &dfl, nullptr);
        return TRUE;
    }
    if (install != 1 || !handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Load the unwinder now: the first backtrace() may allocate and open files.
    void* warm[4];
    backtrace(warm, 4);
    PrepareThreadForCrashes();
    g_timeoutMs.store(std::max<long>(1, static_cast<long>(bench::GetInt("crash", "handler_timeout_ms", 5000))));
    std::string events = devices::EventLogPath();
    std::size_t len = std::min(events.size(), sizeof g_eventLogPath - 1);
    std::memcpy(g_eventLogPath, events.data(), len);
    g_eventLogPath[len] = 0;
    // As the event log names the program: its file name as started.
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    std::replace(name.begin(), name.end(), ' ', '_');
    if (name.empty()) name.push_back('?');
    len = std::min(name.size(), sizeof g_programName - 1);
    std::memcpy(g_programName, name.data(), len);
    g_programName[len] = 0;
    g_handler.store(handler);
    struct sigaction sa {
    };
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int s : kFatalSignals)
        sigaction(s, &sa, nullptr);
    return TRUE;
}

} // namespace platform

ULONG GetThreadCallStack(HANDLE thread, ULONG maxFrames, CallSnapshot* frames, DWORD flags, DWORD skip)
{
    if (thread != GetCurrentThread()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (!frames || maxFrames == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & STACKSNAP_EXTENDED_INFO) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const void* const* source = g_frames;
    int count = g_frameCount.load();
    std::vector<void*> live;
    if (count < 0) {
        live.resize(kMaxFrames);
        int n = backtrace(live.data(), kMaxFrames);
        // Start at the caller: whatever sits between (this call, a sanitizer's
        // wrapper of backtrace) is not part of the caller's stack.
        void* caller = __builtin_return_address(0);
        int start = 0;
        while (start < n && live[static_cast<std::size_t>(start)] != caller)
            ++start;
        if (start == n) start = n > 0 ? 1 : 0;
        source = live.data() + start;
        count = n - start;
    }
    if (skip >= static_cast<DWORD>(count)) return 0;
    ULONG stored = std::min<ULONG>(maxFrames, static_cast<ULONG>(count) - skip);
    for (ULONG i = 0; i < stored; ++i)
        frames[i].dwReturnAddr = reinterpret_cast<DWORD_PTR>(source[skip + i]);
    return stored;
}
