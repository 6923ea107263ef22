// SHFileOperation, for the one operation the system uses: FO_DELETE of files and
// folders with everything in them. There is no recycle bin on the device, so
// FOF_ALLOWUNDO has no effect; nothing is ever shown. The call refuses "\", the
// roots and names with wildcards, and deletes nothing when any file inside is
// held open by a handle (ERROR_SHARING_VIOLATION). The removal never follows a
// link and never leaves the folder it was given.
// Returns 0 on success, else the Win32 code of the failure.
#pragma once

#include "platform/base/Win32Types.h"

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

using FILEOP_FLAGS = WORD;

struct SHFILEOPSTRUCT {
    HWND hwnd;
    UINT wFunc;
    LPCTSTR pFrom; // one or more names, each NUL-terminated, the list ended by a second NUL
    LPCTSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCTSTR lpszProgressTitle;
};
using LPSHFILEOPSTRUCT = SHFILEOPSTRUCT*;

int SHFileOperation(LPSHFILEOPSTRUCT operation);
