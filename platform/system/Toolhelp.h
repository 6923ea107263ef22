// The process list of the image in toolhelp form: the programs started through
// ShellExecuteEx by any process of this image that are still running (see
// StartedPrograms.h). szExeFile is the program's file name ("R8X00Flaw.exe"),
// as the device gives it; th32ProcessID, th32ParentProcessID and cntThreads are
// the host's figures.
#pragma once

#include "platform/base/Win32Types.h"

#define TH32CS_SNAPPROCESS 0x00000002

struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    DWORD th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    TCHAR szExeFile[MAX_PATH];
    DWORD th32MemoryBase;
    DWORD th32AccessKey;
};
using LPPROCESSENTRY32 = PROCESSENTRY32*;

// INVALID_HANDLE_VALUE with ERROR_NOT_SUPPORTED for kinds other than processes.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// FALSE with ERROR_NO_MORE_FILES after the last entry; ERROR_INVALID_PARAMETER
// when dwSize is smaller than the structure.
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL CloseToolhelp32Snapshot(HANDLE snapshot);
