/*
 * Builds the strength program's storage paths and name checks by passing the strength folder name
 * and the field sizes to the shared path helpers; no function here keeps state.
 */
#include "strength/ui/StrengthPaths.h"

#include "framework/DataNames.h"
#include "framework/IniFile.h"
#include "framework/PathText.h"

CString GetStrengthRoot(int nStorage)
{
    return GetProgramDataFolder(nStorage, kStrengthDataFolder);
}

BOOL MakeProjectFolder(int nStorage, const CString& project, CString& folder)
{
    return MakeProgramProjectFolder(nStorage, kStrengthDataFolder, project, folder);
}

BOOL MakeComponentPath(int nStorage, const CString& project, const CString& component, CString& path)
{
    return MakeProgramDataFilePath(nStorage, kStrengthDataFolder, project, component, kComponentExtension, path);
}

BOOL IsStorableProjectName(const CString& project)
{
    return IsStorableName(project, kProjectFieldBytes);
}

BOOL IsStorableComponentName(const CString& component)
{
    return IsStorableName(component, kComponentFieldBytes);
}

BOOL IsFileUploaded(const CString& dataFile)
{
    CString ini;
    // When the data file's folder cannot be joined with the ini name, the file counts as not
    // uploaded.
    if (!JoinDataPath(GetFolderOfPath(dataFile), u"upload.ini", ini)) return FALSE;
    TCHAR value[260] = {};
    ReadIniValue(u"result", GetFileNameOfPath(dataFile), u"", value, 260, ini);
    // A missing key leaves the empty default, so only a non-empty stored value counts as uploaded.
    return value[0] != 0;
}
