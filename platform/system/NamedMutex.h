// Named mutexes for the programs' single-instance check:
//
//   HANDLE h = CreateMutex(NULL, FALSE, _T("R8X00Strength.exe"));
//   if (GetLastError() == ERROR_ALREADY_EXISTS) ... another instance runs
//
// A name is held by one advisory lock (flock) on ".platform/locks/mutex-<name>"
// in the device image, so it is shared by every process of the image, and only of
// that image. Names are case-sensitive. The lock goes with the last handle
// (CloseHandle) or with the process, also when it crashes. The lock files are
// created 0600 and never through a symbolic link; they stay in place (removing
// one while another process waits on it would split the name in two).
//
// A second CreateMutex of a held name, in this or another process, still gives a
// handle (as on the device) with the last error ERROR_ALREADY_EXISTS. Within one
// process all handles of a name share its lock, which goes with the last of them;
// a handle that found the name held by another process does not hold it. Waiting on the mutex and ReleaseMutex are not
// offered: no program takes the mutex beyond the check. An unnamed mutex fails with ERROR_NOT_SUPPORTED.
#pragma once

#include "platform/base/Win32Types.h"

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCTSTR name);
