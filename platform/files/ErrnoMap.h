// Host errno values as the Win32 codes the system shows and tests (a failed open
// shows its code to the operator, so the mapping must be faithful).
#pragma once

#include <string>

#include "platform/base/Win32Types.h"

namespace platform::files
{

enum class ExistsMeaning {
    File,   // EEXIST -> ERROR_FILE_EXISTS (80), as CreateFile(CREATE_NEW) reports it
    Folder, // EEXIST -> ERROR_ALREADY_EXISTS (183), as CreateDirectory reports it
};

// ENOENT needs to know whether the parent folder exists: 2 when it does, 3 when not.
DWORD ErrnoToWin32(int err, bool parentExists, ExistsMeaning exists = ExistsMeaning::File);
// The same, finding out about the parent of `hostPath` itself.
DWORD ErrnoToWin32ForPath(int err, const std::string& hostPath, ExistsMeaning exists = ExistsMeaning::File);
// The reverse direction for the CRT calls, which report through errno.
int Win32ToErrno(DWORD code);

} // namespace platform::files
