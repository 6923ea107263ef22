// The Win32 file calls over the CE path namespace (see CePath.h for the names
// and StorageMedia.h for the bench's read-only and full media).
//
// - CreateFile opens files only, never folders (ERROR_ACCESS_DENIED); a device
//   name "XXXn:" opens a simulated driver instead.
// - CREATE_ALWAYS and TRUNCATE_EXISTING are atomic replaces (AtomicFile.h): the
//   new content becomes the file when the last handle closes; until then others
//   still read the old content. A write that failed (full medium) makes the
//   close drop the new content, so a failed save never leaves a truncated file.
// - Share modes hold between all handles of all processes of the image
//   (ShareLock.h); DeleteFile and MoveFile fail with ERROR_SHARING_VIOLATION
//   on a file that any handle holds open.
// - Creating a name that matches an existing one case-insensitively finds the
//   existing one (CREATE_NEW -> ERROR_FILE_EXISTS, CreateDirectory ->
//   ERROR_ALREADY_EXISTS).
// - The mount roots report FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY
//   and can be neither created nor removed (ERROR_ACCESS_DENIED).
//
// All calls are thread-safe and set the calling thread's last error.
#pragma once

#include <string>

#include "platform/base/KernelObject.h"
#include "platform/base/Win32Types.h"

#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#endif
#ifndef GENERIC_WRITE
#define GENERIC_WRITE 0x40000000u
#endif
#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x00000001u
#endif
#ifndef FILE_SHARE_WRITE
#define FILE_SHARE_WRITE 0x00000002u
#endif
#ifndef CREATE_NEW
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#endif

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u // accepted; devices answer each request before it returns
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_NOT_SAME_DEVICE 17L

HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);

BOOL DeleteFile(LPCTSTR path);
// Fails with ERROR_ALREADY_EXISTS when the new name exists (a change of case only is allowed).
BOOL MoveFile(LPCTSTR existing, LPCTSTR newName);
// Replaces an existing target when failIfExists is FALSE (atomically, keeping its creation time).
BOOL CopyFile(LPCTSTR existing, LPCTSTR newName, BOOL failIfExists);
// One level: a missing parent gives ERROR_PATH_NOT_FOUND, an existing name ERROR_ALREADY_EXISTS.
BOOL CreateDirectory(LPCTSTR path, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCTSTR path);
DWORD GetFileAttributes(LPCTSTR path);

// Per root, from the bench quota when one is set, else from the host file system.
// NULL means "\". An absent root fails with ERROR_PATH_NOT_FOUND.
BOOL GetDiskFreeSpaceEx(LPCTSTR path, PULARGE_INTEGER availableToCaller, PULARGE_INTEGER total, PULARGE_INTEGER free);

// For NULL: the CE path of the running program, from R8_CE_PATH, which the run
// command and ShellExecuteEx set when they start a program of the image. For a
// loaded module: whatever the module loader registered (SetModuleNameLookup).
// Returns the length copied (without the NUL); a short buffer gets a cut,
// terminated copy, the return value nSize and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD size);

namespace platform::files
{

// The module loader tells the file layer the CE paths of the modules it loaded.
using ModuleNameLookup = bool (*)(HMODULE module, std::u16string& cePath);
void SetModuleNameLookup(ModuleNameLookup lookup);

// Closing for the MFC and CRT wrappers, which must report a failed commit:
// FALSE with the last error set when the new content could not be made the file.
BOOL CloseFileHandle(HANDLE file);
// Closes without making the new content of an atomic replace the file.
void AbortFileHandle(HANDLE file);

// While the share table cannot be had (something that is not a file lies under
// its name), no file opens. A program must still learn a few facts before it
// can say so in the user's words (the language, the edition): this reads the
// whole of a regular file of at most `limit` bytes without a place in the
// table. Only for files that are replaced in one step and never written in
// place, so that what is read is one whole version. FALSE with
// ERROR_ACCESS_DENIED while the table can be had (the ordinary open, with its
// share modes, is the way then), or when the name holds no regular file;
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing is there,
// ERROR_NOT_ENOUGH_MEMORY beyond `limit`.
BOOL ReadWholeFileWithoutShareTable(LPCTSTR cePath, std::string& bytes, std::size_t limit);

} // namespace platform::files
