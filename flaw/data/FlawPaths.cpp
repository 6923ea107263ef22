#include "flaw/data/FlawPaths.h"

#include "flaw/data/FlawDoc.h"
#include "framework/DataNames.h"

CString GetFlawRoot(int nStorage)
{
    return GetProgramDataFolder(nStorage, kFlawDataFolder);
}

BOOL MakeFlawProjectFolder(int nStorage, const CString& project, CString& folder)
{
    return JoinDataPath(GetFlawRoot(nStorage), project, folder);
}

BOOL MakeFlawComponentPath(int nStorage, const CString& project, const CString& component, CString& path)
{
    CString folder;
    if (!MakeFlawProjectFolder(nStorage, project, folder)) return FALSE;
    return JoinDataFilePath(folder, component, kFlawFileExtension, path);
}

BOOL MakeFlawStagingPath(const CString& component, CString& path)
{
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
