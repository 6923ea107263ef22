#include "crack/data/CrackPaths.h"

#include "framework/DataNames.h"

CString GetCrackRoot(int nStorage)
{
    return GetProgramDataFolder(nStorage, kCrackDataFolder);
}

BOOL MakeCrackComponentPath(int nStorage, const CString& project, const CString& component, CString& path)
{
    return MakeProgramDataFilePath(nStorage, kCrackDataFolder, project, component, kCrackFileExtension, path);
}
