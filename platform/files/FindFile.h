// FindFirstFile / FindNextFile / FindClose over the CE namespace.
//
// - "*" and "?" match case-insensitively (simple case folding); "?" is one
//   character; a pattern ending in ".*" also matches names without that part, so
//   "*.*" matches "README".
// - "." and ".." are never returned, nor the layer's temporaries.
// - Listing order: by the recorded CE creation time (CreationTime.h), then by
//   name; never the host's readdir order. The device lists in the order entries
//   were made, and the system relies on it (a folder made first wins a prefix
//   match).
// - A pattern without wildcards finds that one entry; "\Storage Card" finds the
//   card's mount folder (0x110) while the card is in.
// - The listing is taken at FindFirstFile; later changes are not seen by that
//   search.
// Errors: no match -> INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, missing
// folder -> ERROR_PATH_NOT_FOUND, end -> FindNextFile FALSE with ERROR_NO_MORE_FILES.
#pragma once

#include <string_view>

#include "platform/base/Win32Types.h"

// The CE form of the record.
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    TCHAR cFileName[MAX_PATH];
};
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;
using PWIN32_FIND_DATA = WIN32_FIND_DATA*;

HANDLE FindFirstFile(LPCTSTR pattern, LPWIN32_FIND_DATA data);
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data);
BOOL FindClose(HANDLE find);

namespace platform::files
{

// The CE wildcard rule on its own (both sides compared after case folding).
bool MatchCeWildcard(std::u16string_view pattern, std::u16string_view name);

} // namespace platform::files
