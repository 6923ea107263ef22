// Where the crack program keeps its components: the drive chosen by the
// storage flag (0 storage card, 1 flash disk), "R8Data\R8Crack\" under it, one
// folder per project and one ".QCW" file per component in it; a copy of every
// saved file goes into the upload staging folder under the same name.
//
// Names come from the operator, the file browser, data files and R8Crack.ini,
// so every path is joined name by name and a refused name gives no path at
// all. Any thread; no state.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

inline constexpr const TCHAR* kCrackProgramFolder = u"\\Flash Disk\\V8Uzoz\\R8X00Crack\\";
inline constexpr const TCHAR* kCrackParaFile = u"\\Flash Disk\\V8Uzoz\\R8X00Crack\\R8Crack.ini";
inline constexpr const TCHAR* kCrackFileExtension = u".QCW";
inline constexpr const TCHAR* kCrackDataFolder = u"R8Crack";

// The data root followed by "R8Crack\".
CString GetCrackRoot(int nStorage);
// root + project + "\" + component + ".QCW"; FALSE when either name is refused.
BOOL MakeCrackComponentPath(int nStorage, const CString& project, const CString& component, CString& path);
