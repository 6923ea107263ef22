// Pieces of CE paths ("\" separated). These only cut text; building a data path
// from a name goes through JoinDataPath (DataNames.h).
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

// The text before the last "\" (no trailing "\"); "" when there is none.
CString GetFolderOfPath(const CString& path);
// The text after the last "\"; the whole path when there is none.
CString GetFileNameOfPath(const CString& path);
// The file name without its extension (up to its last ".").
CString GetFileTitleOfPath(const CString& path);
// The path up to its last "."; the whole path when there is none.
CString RemoveExtension(const CString& path);
// The file name's text after its last "."; "" when there is none.
CString GetExtension(const CString& path);
// A name with "." gets the new extension in place of its last one; a name
// without "." is returned unchanged.
CString ReplaceExtension(const CString& name, const CString& extension);
// TRUE when both CE paths name the same file: "\" and "/" separate alike,
// repeated separators count as one, and letter case does not count.
BOOL SameCePath(const CString& a, const CString& b);
// The text before the first "\R8Data"; "" when it does not occur.
CString GetDataRootOfPath(const CString& path);

// The program's own folder, ending in "\" ("\Flash Disk\V8Uzoz\R8X00Strength\").
CString GetAppDir();
// The curve folders of the three programs.
inline constexpr const TCHAR* kStrengthCurveFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Strength\\cve\\";
inline constexpr const TCHAR* kFlawCurveFolder = u"\\Flash Disk\\V8Uzoz\\R8Flaw\\cve\\";
inline constexpr const TCHAR* kCrackCurveFolder = u"\\Flash Disk\\V8Uzoz\\R8Crack\\cve\\";
// The program's curve folder followed by "*.cve".
CString GetCurveFilePattern(LPCTSTR curveFolder = kStrengthCurveFolder);
