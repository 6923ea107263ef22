// The crash handler facility behind "coredll.dll": ordinal 2546 registers a
// process-wide callback for fatal signals, and GetThreadCallStack gives the
// failing thread's return addresses to that callback.
//
//   auto reg = (PFN_REGISTER_CRASH_HANDLER)GetProcAddress(LoadLibrary(_T("coredll.dll")),
//                                                         MAKEINTRESOURCE(2546));
//   reg(1, CrashDumpHandler);
//
// Registration (first argument 1) installs a handler for SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGABRT and prepares everything a crash needs: the stack walker is
// loaded by one call at registration and the registering thread gets an
// alternate signal stack (other threads get one from PrepareThreadForCrashes,
// which the layer's thread start calls). First argument 0 removes the handler.
//
// On a crash, in the signal handler: the failing thread's return addresses are
// captured into a static buffer, innermost first, starting at the interrupted
// instruction. The registered callback then runs in a forked child process, since
// it uses file and time classes that are not safe inside a signal handler; the
// crashed process waits at most bench.ini [crash] handler_timeout_ms (real time,
// default 5000), kills a child that has not ended by then, appends "crash
// <signal>" to the image's event log, restores the default action and raises the
// signal again, so the process always ends by its original signal whatever the
// callback returns (1 means "handled, end the process"; nothing resumes a crashed
// thread). A second thread failing meanwhile waits for the end; a crash inside the
// reporting ends the process at once.
//
// Printing return addresses: they are pointer-sized (DWORD_PTR), so the system's
// "0x%x" lines use "0x%llx" with the value as ULONGLONG: lower-case hex, no
// leading zeros, the full address on every host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Win32Types.h"

struct CallSnapshot {
    DWORD_PTR dwReturnAddr;
};

// What the callback receives (it may ignore it).
struct CRASH_INFORMATION {
    DWORD dwSignal;
    PVOID pvFaultAddress;
};

using PCRASH_HANDLER = int (*)(PVOID crashInformation);
using PFN_REGISTER_CRASH_HANDLER = BOOL (*)(DWORD install, PCRASH_HANDLER handler);

#define R8_CRASH_HANDLER_ORDINAL 2546
#define STACKSNAP_EXTENDED_INFO 2

// Copies up to maxFrames return addresses, starting `skip` frames in, and returns
// how many it stored (0 past the end). Inside the crash callback these are the
// captured frames of the failing thread; elsewhere the calling thread's current
// stack, without this call's own frame. Only the calling thread's stack is offered
// (GetCurrentThread()); another thread, or extended records, give 0 with
// ERROR_NOT_SUPPORTED.
ULONG GetThreadCallStack(HANDLE thread, ULONG maxFrames, CallSnapshot* frames, DWORD flags, DWORD skip);

namespace platform
{

// The function behind ordinal 2546. FALSE with ERROR_INVALID_PARAMETER for
// another first argument or (1, NULL).
BOOL RegisterCrashHandler(DWORD install, PCRASH_HANDLER handler);
// Gives the calling thread an alternate signal stack (kept when it already has
// one at least as large), so a stack overflow still reaches the handler.
void PrepareThreadForCrashes();

// What the handler writes, async-signal-safe. A monotonic clock's reading in
// milliseconds, in 64 bits: 32 bits of milliseconds end after 24.8 days of uptime.
std::int64_t CrashClockMs(std::int64_t seconds, long nanoseconds);
// The crash's event log line, "<ms> <pid> <program> crash <signal>\n", into `out`
// (cut to `size`, the line end kept); its length.
std::size_t FormatCrashEvent(char* out, std::size_t size, std::int64_t ms, long pid, const char* program, int signal);

} // namespace platform
