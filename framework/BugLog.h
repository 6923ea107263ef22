// The strength program's log "\flash disk\StrBugLog.txt" and its crash dump.
// The log only grows: each entry opens the file, appends a time stamp
// "[%m/%d   %H:%M:%S] " (local time) followed by the entry's text as it is (the
// text carries its own line ends), and closes it again, so every entry is on the
// disk once written. The crash handler is the log's only user; it runs in the
// platform's reporting child after a fatal signal (see platform/system's crash
// handler), never on a live UI thread.
//
// That child holds only the failing thread: a lock another thread held at the
// crash (the heap's, the file layer's, the time zone's) is never released there.
// So the dump takes none: the log's place and the stack walker are settled at
// start-up (PrepareBugLog), and each entry of the dump is formatted into a fixed
// buffer and appended with the platform's crash-safe file calls, its stamp
// from the crash-safe local time.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"
#include "platform/system/CrashHandler.h"

inline constexpr LPCTSTR kBugLogPath = u"\\flash disk\\StrBugLog.txt";

// TRUE when the entry was written; FALSE when the file cannot be opened or written.
BOOL WriteBugLog(const CString& text);

// At start-up, before CrashDumpHandler is registered: resolves the log's place
// for the dump and looks up the platform's stack walker ("GetThreadCallStack"
// of "coredll.dll"). The log itself is not touched: a program that never
// crashes leaves none. FALSE when the log's folder cannot be resolved; a crash
// then writes nothing.
BOOL PrepareBugLog();

// The callback registered at start-up with ordinal 2546 of "coredll.dll". Writes
// the start line, the failing thread's return addresses innermost first ("0x%x"
// style, full width), then the end line, with the walker PrepareBugLog found;
// nothing without one. Returns 1.
int CrashDumpHandler(PVOID crashInformation);

using PFN_GET_THREAD_CALL_STACK = ULONG (*)(HANDLE, ULONG, CallSnapshot*, DWORD, DWORD);
// Asks the walker for the current thread's return addresses in chunks of 256
// for as long as a chunk comes back full, handing each to `onFrame` innermost
// first. Allocates nothing and takes no lock (the chunk buffer is static), so a
// crash callback may use it. Returns the number of frames.
ULONG WalkCallStack(PFN_GET_THREAD_CALL_STACK getThreadCallStack, void (*onFrame)(DWORD_PTR address, void* context),
                    void* context);
// The dump itself with the given stack walker, in chunks of 256 frames for as long
// as a chunk comes back full, into the log PrepareBugLog resolved (nothing is
// written without it). Takes no lock and allocates nothing. Returns the number
// of frames walked.
ULONG WriteCallStackDump(PFN_GET_THREAD_CALL_STACK getThreadCallStack);
