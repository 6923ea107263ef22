/*
 * Cuts CE path text at its last backslash or dot, and compares two paths after folding their
 * separators. The cutting functions split only at backslashes, so a path written with "/" has no
 * folder. The program folder comes from the running module's file name. The curve pattern is plain
 * concatenation, so the folder passed needs its trailing backslash.
 */
#include "framework/PathText.h"

#include "platform/files/FileApi.h"

namespace
{

int LastSlash(const CString& path)
{
    return path.ReverseFind(u'\\');
}

} // namespace

CString GetFolderOfPath(const CString& path)
{
    int slash = LastSlash(path);
    return slash >= 0 ? path.Left(slash) : CString();
}

CString GetFileNameOfPath(const CString& path)
{
    int slash = LastSlash(path);
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

CString GetFileTitleOfPath(const CString& path)
{
    CString name = GetFileNameOfPath(path);
    int dot = name.ReverseFind(u'.');
    return dot >= 0 ? name.Left(dot) : name;
}

namespace
{

CString CanonicalCePath(const CString& path)
{
    CString out;
    bool separator = false;
    for (int i = 0; i < path.GetLength(); ++i) {
        const TCHAR c = path[i];
        if (c == u'\\' || c == u'/') {
            // A run of separators such as "a//\b" becomes "a\b"; a trailing separator stays, so
            // "a\" and "a" still differ.
            if (!separator) out += u'\\';
            separator = true;
        } else {
            out += c;
            separator = false;
        }
    }
    return out;
}

} // namespace

BOOL SameCePath(const CString& a, const CString& b)
{
    // An empty path never matches, not even another empty one.
    if (a.IsEmpty() || b.IsEmpty()) return FALSE;
    return CanonicalCePath(a).CompareNoCase(CanonicalCePath(b)) == 0;
}

CString RemoveExtension(const CString& path)
{
    int dot = path.ReverseFind(u'.');
    return dot >= 0 ? path.Left(dot) : path;
}

CString GetExtension(const CString& path)
{
    CString name = GetFileNameOfPath(path);
    int dot = name.ReverseFind(u'.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

CString ReplaceExtension(const CString& name, const CString& extension)
{
    int dot = name.ReverseFind(u'.');
    return dot >= 0 ? name.Left(dot) + u"." + extension : name;
}

CString GetDataRootOfPath(const CString& path)
{
    // Case-sensitive: "\Flash Disk\R8Data\x" gives "\Flash Disk".
    int at = path.Find(u"\\R8Data");
    return at >= 0 ? path.Left(at) : CString();
}

CString GetAppDir()
{
    TCHAR buffer[MAX_PATH] = {};
    DWORD n = GetModuleFileName(nullptr, buffer, MAX_PATH);
    // A count of MAX_PATH means the name was cut short, so no folder is given.
    if (n == 0 || n >= MAX_PATH) return CString();
    CString path(buffer);
    int slash = path.ReverseFind(u'\\');
    // Keeps the trailing backslash, unlike GetFolderOfPath.
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

CString GetCurveFilePattern(LPCTSTR curveFolder)
{
    return CString(curveFolder) + u"*.cve";
}
