#include "strength/ui/StrengthPaths.h"

#include <string>

#include "framework/DataNames.h"
#include "framework/IniFile.h"
#include "framework/PathText.h"
#include "platform/text/Codepage.h"

CString GetStorageDrive(int nStorage)
{
    return nStorage == 0 ? CString(u"\\Storage Card\\") : CString(u"\\Flash Disk\\");
}

CString GetStorageDataRoot(int nStorage)
{
    return GetStorageDrive(nStorage) + u"R8Data\\";
}

CString GetStrengthRoot(int nStorage)
{
    return GetStorageDataRoot(nStorage) + u"R8Strength\\";
}

BOOL MakeProjectFolder(int nStorage, const CString& project, CString& folder)
{
    return JoinDataPath(GetStrengthRoot(nStorage), project, folder);
}

BOOL MakeComponentPath(int nStorage, const CString& project, const CString& component, CString& path)
{
    CString folder;
    if (!MakeProjectFolder(nStorage, project, folder)) return FALSE;
    // The component is checked on its own: "..", or a name that only becomes
    // harmless with the extension appended, must not pass as "...QSW".
    if (!IsValidDataName(component)) return FALSE;
    return JoinDataPath(folder, component + kComponentExtension, path);
}

namespace {

// A safe path component that GBK holds exactly, within `fieldBytes` with its terminator.
BOOL IsStorableName(const CString& name, int fieldBytes)
{
    if (!IsValidDataName(name)) return FALSE;
    bool replaced = false;
    std::string gbk = platform::text::WideToGbk(name.Str(), &replaced);
    return !replaced && gbk.size() < static_cast<std::size_t>(fieldBytes);
}

}  // namespace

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
    CString ini = GetFolderOfPath(dataFile) + u"/upload.ini";
    TCHAR value[260] = {};
    ReadIniValue(u"result", GetFileNameOfPath(dataFile), u"", value, 260, ini);
    return value[0] != 0;
}
