/*
 * Thin wrappers that bind the flaw program's folder name, file extension and field sizes to the
 * shared path and name-check helpers; each returns the helper's result, and none keeps state.
 */
#include "flaw/data/FlawPaths.h"

#include "flaw/data/FlawDoc.h"
#include "framework/DataNames.h"

CString GetFlawRoot(int nStorage)
{
    return GetProgramDataFolder(nStorage, kFlawDataFolder);
}

BOOL MakeFlawComponentPath(int nStorage, const CString& project, const CString& component, CString& path)
{
    return MakeProgramDataFilePath(nStorage, kFlawDataFolder, project, component, kFlawFileExtension, path);
}

BOOL MakeFlawStagingPath(const CString& component, CString& path)
{
    // The staging path takes no storage flag or project, so only the component name selects the
    // staging file.
    return JoinDataFilePath(kUploadStagingFolder, component, kFlawFileExtension, path);
}

BOOL IsStorableFlawProject(const CString& project)
{
    return IsStorableName(project, kFlawProjectFieldBytes);
}

BOOL IsStorableFlawComponent(const CString& component)
{
    return IsStorableName(component, kFlawComponentFieldBytes);
}
