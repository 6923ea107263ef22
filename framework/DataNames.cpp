/*
 * Turns names into data paths and fixed-width GBK fields, leaving the path rules to the platform
 * path layer and the conversions to the code-page and field helpers. The path builders chain: the
 * storage flag picks the drive, the data root and program folder are appended, and then each
 * project or component name is joined on its own through JoinDataPath. The chain stops at the
 * first name refused. CheckStorableName adds stricter rules for names that will be stored, and
 * ends with the path layer's own check.
 */
#include "framework/DataNames.h"

#include <string>
#include <string_view>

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
    // The name is taken up to the field's first NUL or its whole width, so a full field with no
    // terminator is still read within bounds.
    return IsValidDataName(FieldToString(field, width));
}

BOOL JoinDataPath(const CString& folder, const CString& name, CString& path)
{
    CString joined;
    // The join goes into a local first, so `path` stays unchanged whenever the join is refused.
    if (!JoinCePath(folder, name, joined)) return FALSE;
    path = joined;
    return TRUE;
}

BOOL JoinDataFilePath(const CString& folder, const CString& name, LPCTSTR extension, CString& path)
{
    // The name is checked alone, so a name that would only become acceptable once the extension is
    // appended is still refused.
    if (!IsValidDataName(name)) return FALSE;
    return JoinDataPath(folder, name + extension, path);
}

namespace
{

bool IsReservedDeviceName(const std::u16string& name)
{
    // The other systems take the part before the first dot: "con.QSW" is "con".
    std::u16string base = name.substr(0, name.find(u'.'));
    // Trailing blanks are dropped, so "CON .txt" gives the base "CON " and then "CON".
    while (!base.empty() && base.back() == u' ')
        base.pop_back();
    // Only ASCII letters are upper-cased, which is all the reserved names below need.
    for (char16_t& c : base)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    for (const char16_t* reserved : {u"CON", u"PRN", u"AUX", u"NUL", u"CLOCK$", u"CONIN$", u"CONOUT$"})
        if (base == reserved) return true;
    // COM or LPT followed by exactly one digit or a superscript one, two or three: "lpt1"
    // upper-cases to "LPT1" and matches, while "COM10" has five characters and does not.
    if (base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0) &&
        ((base[3] >= u'0' && base[3] <= u'9') || base[3] == u'\u00B9' || base[3] == u'\u00B2' || base[3] == u'\u00B3'))
        return true;
    return false;
}

} // namespace

NameFault CheckStorableName(const CString& name, std::size_t fieldBytes)
{
    const std::u16string& s = name.Str();
    if (s.empty()) return NameFault::Empty;
    if (s.front() == u'[' || s.front() == u';') return NameFault::Character;
    // C0 and C1 control characters, the Unicode line and paragraph separators, and the listed
    // punctuation (including =) are each a character fault.
    for (char16_t c : s)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'\u2028' || c == u'\u2029' ||
            std::u16string_view(u"\\/:*?\"<>|=").find(c) != std::u16string_view::npos)
            return NameFault::Character;
    // Ordinary, ideographic and no-break spaces count as blanks; "." and ".." fail here as Ends
    // because their ends are dots.
    auto blankOrDot = [](char16_t c) { return c == u' ' || c == u'\u3000' || c == u'\u00A0' || c == u'.'; };
    if (blankOrDot(s.front()) || blankOrDot(s.back())) return NameFault::Ends;
    bool replaced = false;
    // `replaced` reports a character GBK cannot hold, whose stored bytes would not read back as
    // the name.
    const std::string gbk = platform::text::WideToGbk(s, &replaced);
    if (replaced) return NameFault::Unstorable;
    // One byte is kept for the terminator: with fieldBytes 32, a name of 31 GBK bytes passes and
    // 32 fails, and each double-byte character counts as 2.
    if (gbk.size() >= fieldBytes) return NameFault::TooLong;
    // Checked on the whole name, so "con.QSW" is reserved through its base "con".
    if (IsReservedDeviceName(s)) return NameFault::Reserved;
    // Whatever else the path layer refuses cannot name a folder or a file either.
    if (!IsValidDataName(name)) return NameFault::Character;
    return NameFault::None;
}

BOOL IsStorableName(const CString& name, std::size_t fieldBytes)
{
    return CheckStorableName(name, fieldBytes) == NameFault::None;
}

CString GetStorageDrive(int nStorage)
{
    // Any nonzero flag, not only 1, selects the flash disk.
    return nStorage == 0 ? CString(u"\\Storage Card\\") : CString(u"\\Flash Disk\\");
}

CString GetStorageDataRoot(int nStorage)
{
    return GetStorageDrive(nStorage) + u"R8Data\\";
}

std::size_t CopyToGbkField(char* field, std::size_t width, const CString& text)
{
    // A null or zero-width field stores nothing and returns 0.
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
    // `programFolder` is appended as given, without the name check the project and component go
    // through.
    return GetStorageDataRoot(nStorage) + programFolder + u"\\";
}

BOOL MakeProgramProjectFolder(int nStorage, LPCTSTR programFolder, const CString& project, CString& folder)
{
    return JoinDataPath(GetProgramDataFolder(nStorage, programFolder), project, folder);
}

BOOL MakeProgramDataFilePath(int nStorage, LPCTSTR programFolder, const CString& project, const CString& component,
                             LPCTSTR extension, CString& path)
{
    CString folder;
    // The project is joined and checked first; a refused project stops here before the component
    // is looked at, and `path` stays unchanged.
    if (!MakeProgramProjectFolder(nStorage, programFolder, project, folder)) return FALSE;
    return JoinDataFilePath(folder, component, extension, path);
}
