// Where the flaw program keeps its components: the drive chosen by the storage
// flag (0 storage card, 1 flash disk), "R8Data\R8Flaw\" under it, one folder per
// project and one ".QFW" file per component in it; a copy of every saved file
// goes into the upload staging folder under the same name.
//
// Names come from the operator, the file browser, data files and R8Flaw.ini, so
// every path is joined name by name (JoinDataPath) and a refused name gives no
// path at all. Any thread; no state.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

inline constexpr const TCHAR* kFlawDataFolder = u"R8Flaw";

// The bytes of the project and component fields, terminator included.
inline constexpr int kFlawProjectFieldBytes = 100;
inline constexpr int kFlawComponentFieldBytes = 20;

// The data root followed by "R8Flaw\".
CString GetFlawRoot(int nStorage);
// root + project + "\" + component + ".QFW"; FALSE when either name is refused.
BOOL MakeFlawComponentPath(int nStorage, const CString& project, const CString& component, CString& path);
// The staging copy: staging folder + "\" + component + ".QFW".
BOOL MakeFlawStagingPath(const CString& component, CString& path);

// Typed names: TRUE when the name is a safe path component that GBK holds
// exactly and fits its field with the terminator (99 and 19 bytes); a refused
// name is answered with MSG_110 / MSG_111.
BOOL IsStorableFlawProject(const CString& project);
BOOL IsStorableFlawComponent(const CString& component);
