#include "framework/DataNames.h"

#include "platform/files/CePath.h"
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
