// Where the strength program keeps its components: the drive chosen by the
// parameter block's storage flag (0 storage card, 1 flash disk), the data root
// "R8Data\" under it, the strength root "R8Strength\" under that, one folder
// per project and one ".QSW" file per component in it.
//
// Project and component names come from the operator, from the file browser,
// from data files and from the user parameters, so a path is never built by
// concatenation: each name is joined as exactly one component (JoinDataPath)
// and a name the join refuses gives no path at all. Any thread; no state.
#pragma once

#include "framework/DataNames.h"
#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

inline constexpr const TCHAR* kComponentExtension = u".QSW";
inline constexpr const TCHAR* kStrengthDataFolder = u"R8Strength";
// The bytes of a project name in the parameter block's field, terminator included.
inline constexpr int kProjectFieldBytes = 100;
// The same for a component name.
inline constexpr int kComponentFieldBytes = 20;

// The data root followed by "R8Strength\".
CString GetStrengthRoot(int nStorage);

// The project's folder under the strength root; FALSE (last error set) when the
// name is not one safe path component.
BOOL MakeProjectFolder(int nStorage, const CString& project, CString& folder);
// The component's file in the project's folder; FALSE when either name is refused.
BOOL MakeComponentPath(int nStorage, const CString& project, const CString& component, CString& path);

// TRUE when the name is a safe path component that GBK holds exactly and that
// fits the project field with its terminator (at most 99 bytes).
BOOL IsStorableProjectName(const CString& project);
// The same for a component name (at most 19 bytes).
BOOL IsStorableComponentName(const CString& component);

// TRUE when "upload.ini" beside the data file names it (section "result", key
// the file name with its extension) with any non-empty value.
BOOL IsFileUploaded(const CString& dataFile);
