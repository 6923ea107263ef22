// "errorLog.txt" beside the launcher's program file: one record per frame of a
// crashed thread's call stack ("EX:0x<address>"), then the end record
// "-----------core dump end-----------", each followed by the local time stamp
// "  %d-%d-%d %d:%d %d" (year, month, day, hour, minute, second, none padded)
// and CR LF. A file above 1,048,576 bytes is deleted before the next record, so
// the log starts again; a crash looks at the size once, before its first record,
// so that its report stays whole. The program's folder is made again, level by
// level, when it has gone.
//
// The records are written by the crash handler, in the platform's reporting
// child, with async-signal-safe calls only: the file's place is resolved at
// start-up (PrepareErrorLog) and every record is formatted into a fixed buffer.
#pragma once

#include <cstddef>

#include "framework/BugLog.h"
#include "platform/base/Win32Types.h"

inline constexpr DWORD kErrorLogLimit = 0x100000;
inline constexpr const char* kCoreDumpEnd = "-----------core dump end-----------";

// The running program's folder + "errorLog.txt", resolved for the crash path,
// and the platform's stack walker ("GetThreadCallStack" of "coredll.dll"), looked
// up now. Called once at start-up, before the handler is registered; FALSE when
// the folder cannot be resolved (records are then lost).
BOOL PrepareErrorLog();
// One record: `text` (cut to fit a 256-byte record), the stamp, CR LF.
void AppendErrorLog(const char* text);
// The stamp of a record, "  %d-%d-%d %d:%d %d", into `out` (at least 64 bytes);
// returns its length.
std::size_t FormatErrorLogStamp(const SYSTEMTIME& time, char* out, std::size_t size);

// The platform's crash callback: the call stack in blocks of 256 frames, then
// the end record; nothing when the stack walker was not found. Returns 1.
int LauncherCrashHandler(PVOID crashInformation);
// The records for a given stack walker; the number of frames written.
ULONG WriteCrashRecords(PFN_GET_THREAD_CALL_STACK getThreadCallStack);
