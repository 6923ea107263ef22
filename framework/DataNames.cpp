#include "framework/DataNames.h"

#include <string>

#include "platform/files/CePath.h"
#include "platform/text/Codepage.h"
#include "platform/text/Field.h"

BOOL IsValidDataName(const CString& name)
{
    return platform::files::IsSafeDataName(name.Str()) ? TRUE : FALSE;
}

BOOL IsValidDataName(const char* field, std::size_t width)
{
    if (!field) return FALSE;
    return IsValidDataName(FieldToString(field, width));
}

BOOL JoinDataPath(const CString& folder, const CString& name, CString& path)
{
    CString joined;
    if (!JoinCePath(folder, name, joined)) return FALSE;
    path = joined;
    return TRUE;
}

BOOL JoinDataFilePath(const CString& folder, const CString& name, LPCTSTR extension, CString& path)
{
    if (!IsValidDataName(name)) return FALSE;
    return JoinDataPath(folder, name + extension, path);
}

BOOL IsStorableName(const CString& name, std::size_t fieldBytes)
{
    if (!IsValidDataName(name)) return FALSE;
    bool replaced = false;
    std::string gbk = platform::text::WideToGbk(name.Str(), &replaced);
    return !replaced && gbk.size() < fieldBytes;
}

CString GetStorageDrive(int nStorage)
{
    return nStorage == 0 ? CString(u"\\Storage Card\\") : CString(u"\\Flash Disk\\");
}

CString GetStorageDataRoot(int nStorage)
{
    return GetStorageDrive(nStorage) + u"R8Data\\";
}

std::size_t CopyToGbkField(char* field, std::size_t width, const CString& text)
{
    if (!field || width == 0) return 0;
    return GbkToField(field, width, text, false);
}

CString ReadGbkField(const char* field, std::size_t width)
{
    if (!field) return CString();
    return FieldToString(field, width);
}

CString GetProgramDataFolder(int nStorage, LPCTSTR programFolder)
{
    return GetStorageDataRoot(nStorage) + programFolder + u"\\";
}

BOOL MakeProgramDataFilePath(int nStorage, LPCTSTR programFolder, const CString& project, const CString& component,
                             LPCTSTR extension, CString& path)
{
    CString folder;
    if (!JoinDataPath(GetProgramDataFolder(nStorage, programFolder), project, folder)) return FALSE;
    return JoinDataFilePath(folder, component, extension, path);
}
