// The registry: a file-backed store in the image (".platform/registry", see
// RegistryStore.h) shared by every program of the image. Each call takes an
// advisory lock on ".platform/registry.lock" (shared to read, exclusive to
// write), re-reads the file when another process changed it, and writes by
// replacing the whole file atomically, so a power cut never leaves half a registry.
//
// Behaviour kept from the device: the calls return the Win32 code (they do not
// set the last error); opening never creates; the access mask is not enforced
// (the device ignores it); names are "\" separated and compare without regard to
// ASCII case. RegCreateKeyEx is for tests and for seeding an image.
//
// Values served from bench.ini instead of the store (read at every query, so a
// change applies to running programs; writing them fails with ERROR_ACCESS_DENIED):
//   HKLM "init" "OSVersion" REG_SZ  <- [system] os_version, default "Ver6.00-1";
//                                      the word "missing" makes the value absent.
// The key "init" always exists.
//
// A damaged store file is kept aside as "registry.damaged" on the next write and
// the registry reads as empty until then (noted in the debug log).
//
// Usable during static initialisation (function-local state only).
#pragma once

#include "platform/base/Win32Types.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x0
#define REG_CREATED_NEW_KEY 0x1
#define REG_OPENED_EXISTING_KEY 0x2

using REGSAM = DWORD;
using PHKEY = HKEY*;

// ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for a missing key (never created here),
// ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER for a malformed name.
LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// Creates the key and its missing ancestors; disposition REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY.
LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD reserved, LPTSTR className, DWORD options, REGSAM desired,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// 0 with *size = bytes copied; ERROR_FILE_NOT_FOUND for a missing value;
// ERROR_MORE_DATA with *size = bytes needed and nothing written when the buffer
// is too small; data NULL asks for the size only.
LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// Stores the bytes as given (a REG_SZ includes its terminator when the caller
// counts it). The key must exist, which an open handle guarantees.
LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegCloseKey(HKEY key);

// The Win32 error of a call that stopped at a symbolic link it may not follow.
#define ERROR_STOPPED_ON_SYMLINK 681L

namespace platform
{

// Whether nobody but this user (or root) can change what the registry holds: the
// image root, ".platform" and its "registry" file (when there is one) belong to
// this user or root, are writable by nobody else, and ".platform" and "registry"
// are no links. A value that vouches for something (the update key) is taken only
// from a registry that is private: whoever can write it could put their own there.
// False without an image; each reason is noted in the debug log with the path.
// Sets the last error (5 when not private; ERROR_STOPPED_ON_SYMLINK when a link
// stands in place of ".platform"); where the registry is not a file, or
// ".platform" is a link, the error names it (GetLastErrorEntry).
// Nobody else can change a private path, so what is read from it afterwards is
// what was checked.
bool RegistryIsPrivate();

} // namespace platform
