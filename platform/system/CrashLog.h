// A log file that a crash callback can append to with async-signal-safe calls
// only. The crash callback runs in a child forked from the failing thread's
// signal handler (CrashHandler.h), where another thread may have held the heap's
// or the file layer's locks at the moment of the fork: a record written there
// must take no lock and allocate nothing. So the file's CE path is resolved once,
// beforehand, and the append works on that host path with open, write, close,
// stat, unlink and mkdir alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/Win32Types.h"

namespace platform
{

// Outside a crash (at start-up): resolves the CE path of the log file, whose
// folder must exist now. FALSE when it cannot be resolved into the image. A
// process keeps one such file: a later call replaces the earlier one.
BOOL PrepareCrashLogFile(LPCTSTR cePath);
// Async-signal-safe. Creates the prepared file's folder again, level by level
// below its root, when it has gone; deletes the file first when it is larger
// than `limit` bytes; appends `count` bytes with one write (the file made when
// missing, never truncated). FALSE when nothing was written or nothing was prepared.
BOOL AppendCrashLogFile(const char* bytes, std::size_t count, std::uint64_t limit);

} // namespace platform
