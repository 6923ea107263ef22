#include "framework/LangText.h"

#include <string>

#include "framework/FileHelpers.h"
#include "framework/IniFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/resources/Resources.h"

namespace {

constexpr DWORD kValueChars = 1000;

CString ReadLangValue(LPCTSTR section, const CString& key, LPCTSTR langFile)
{
    if (!langFile || !*langFile) return CString();
    TCHAR buffer[kValueChars];
    ReadIniValue(section, key, u"", buffer, kValueChars, langFile);
    return CString(buffer);
}

bool IsEnglishFile(LPCTSTR langFile)
{
    if (!langFile) return false;
    CString name = langFile;
    int slash = name.ReverseFind(u'\\');
    if (slash >= 0) name = name.Mid(slash + 1);
    return name.CompareNoCase(kLangFileEnglish) == 0;
}

bool LoadResourceBytes(UINT id, std::string& bytes)
{
    HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResource(module, MAKEINTRESOURCE(id), u"USER_DATA");
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return false;
    const void* data = LockResource(loaded);
    DWORD size = SizeofResource(module, found);
    if (!data && size != 0) return false;
    bytes.assign(static_cast<const char*>(data), size);
    return true;
}

}  // namespace

BOOL ExtractResourceFile(UINT id, LPCTSTR path)
{
    if (!path) return FALSE;
    std::string bytes;
    if (!LoadResourceBytes(id, bytes)) return FALSE;
    return ReplaceFileContents(path, bytes);
}

CString ReplaceLangLineBreaks(const CString& text)
{
    CString result = text;
    if (!result.IsEmpty()) result.Replace(kLangLineBreak, u"\n");
    return result;
}

CString LoadLangMessage(int number, LPCTSTR langFile)
{
    CString key;
    key.Format(u"MSG_%d", number);
    return ReplaceLangLineBreaks(ReadLangValue(u"MSG_CE", key, langFile));
}

CString LoadLangTitle(int dialogId, LPCTSTR langFile)
{
    CString key;
    key.Format(u"IDD%d_Title", dialogId);
    return ReadLangValue(u"String_CE", key, langFile);
}

CString LoadLangControlText(int dialogId, int controlId, LPCTSTR langFile)
{
    CString key;
    key.Format(u"IDD%d_%d", dialogId, controlId);
    return ReplaceLangLineBreaks(ReadLangValue(u"String_CE", key, langFile));
}

CString LoadBuiltInLangMessage(int number, LPCTSTR langFile)
{
    std::string bytes;
    if (!LoadResourceBytes(IsEnglishFile(langFile) ? IDR_LANG_ENGLISH : IDR_LANG_CHINESE, bytes)) return CString();
    CString key;
    key.Format(u"MSG_%d", number);
    bool found = false;
    std::u16string value = framework::ini::LookUp(bytes, false, u"MSG_CE", key.Str(), found);
    if (value.size() > kValueChars - 1) value.resize(kValueChars - 1);
    return ReplaceLangLineBreaks(CString(value));
}

void WriteLanguageFiles(const CString& programFolder, BOOL restoreEmptyMsg253)
{
    const struct {
        const TCHAR* name;
        UINT id;
    } files[] = {{kLangFileChinese, IDR_LANG_CHINESE}, {kLangFileEnglish, IDR_LANG_ENGLISH}};
    for (const auto& f : files) {
        CString path = programFolder + f.name;
        if (!PathExists(path)) {
            ExtractResourceFile(f.id, path);
        } else if (restoreEmptyMsg253 && LoadLangMessage(253, path).IsEmpty()) {
            // The replacement goes over the old file in one step, so there is no
            // moment without a language file.
            ExtractResourceFile(f.id, path);
        }
    }
}
