#include "crack/data/CrackPaths.h"

#include "framework/DataNames.h"

CString GetCrackDataRoot(int nStorage)
{
    return nStorage == 0 ? CString(u"\\Storage Card\\R8Data\\") : CString(u"\\Flash Disk\\R8Data\\");
}

CString GetCrackRoot(int nStorage)
{
    return GetCrackDataRoot(nStorage) + u"R8Crack\\";
}

BOOL MakeCrackProjectFolder(int nStorage, const CString& project, CString& folder)
{
    CString root = GetCrackRoot(nStorage);
    root.Delete(root.GetLength() - 1);
    return JoinDataPath(root, project, folder);
}

BOOL MakeCrackComponentPath(int nStorage, const CString& project, const CString& component, CString& path)
{
    CString folder;
    if (!MakeCrackProjectFolder(nStorage, project, folder)) return FALSE;
    if (!IsValidDataName(component)) return FALSE;
    return JoinDataPath(folder, component + kCrackFileExtension, path);
}

BOOL MakeCrackStagingPath(const CString& component, CString& path)
{
    if (!IsValidDataName(component)) return FALSE;
    CString staging = kCrackUploadStaging;
    staging.Delete(staging.GetLength() - 1);
    return JoinDataPath(staging, component + kCrackFileExtension, path);
}
