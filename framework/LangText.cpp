#include "framework/LangText.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/FileHelpers.h"
#include "framework/IniFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileVersion.h"
#include "platform/resources/Resources.h"

namespace {

constexpr DWORD kValueChars = 1000;

// A language file is read once and kept with the version it was read at; a lookup
// reads it again only when the file is another one now (replaced, rewritten or
// resized), so every lookup still answers what the file holds.
struct LangFileCache {
    platform::files::FileVersion version;
    std::string bytes;
    framework::ini::Index index;
};

std::mutex g_langCacheLock;
std::map<std::u16string, std::shared_ptr<const LangFileCache>, std::less<>> g_langCache;

std::shared_ptr<const LangFileCache> LangFile(LPCTSTR langFile)
{
    const platform::files::FileVersion now = platform::files::GetFileVersion(langFile);
    const std::u16string_view name(langFile);
    {
        std::lock_guard<std::mutex> guard(g_langCacheLock);
        auto it = g_langCache.find(name);
        if (it != g_langCache.end() && now.exists && it->second->version == now) return it->second;
    }
    auto fresh = std::make_shared<LangFileCache>();
    if (!now.exists || !ReadFileBytes(langFile, fresh->bytes)) {
        std::lock_guard<std::mutex> guard(g_langCacheLock);
        g_langCache.erase(std::u16string(name));
        return nullptr;
    }
    fresh->index = framework::ini::Index(fresh->bytes, name == kSystemIniPath);
    fresh->version = now;
    // Kept only when the file did not change while it was read; otherwise the
    // next lookup reads it again.
    if (platform::files::GetFileVersion(langFile) == now) {
        std::lock_guard<std::mutex> guard(g_langCacheLock);
        g_langCache[std::u16string(name)] = fresh;
    }
    return fresh;
}

CString LookUpLangValue(const std::string& bytes, const framework::ini::Index& index, bool utf16, LPCTSTR section,
                        const CString& key)
{
    std::u16string value;
    if (framework::ini::Index::Answers(section, key.Str())) {
        if (const std::u16string* found = index.Find(section, key.Str())) value = *found;
    } else {
        bool found = false;
        value = framework::ini::LookUp(bytes, utf16, section, key.Str(), found);
    }
    // As read into the device's buffer of kValueChars characters.
    if (value.size() > kValueChars - 1) value.resize(kValueChars - 1);
    return CString(value);
}

CString ReadLangValue(LPCTSTR section, const CString& key, LPCTSTR langFile)
{
    if (!langFile || !*langFile) return CString();
    auto file = LangFile(langFile);
    if (!file) return CString();
    return LookUpLangValue(file->bytes, file->index, std::u16string_view(langFile) == kSystemIniPath, section, key);
}

CString MessageKey(int number)
{
    CString key;
    key.Format(u"MSG_%d", number);
    return key;
}

CString TitleKey(int dialogId)
{
    CString key;
    key.Format(u"IDD%d_Title", dialogId);
    return key;
}

CString ControlKey(int dialogId, int controlId)
{
    CString key;
    key.Format(u"IDD%d_%d", dialogId, controlId);
    return key;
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
    return ReplaceLangLineBreaks(ReadLangValue(u"MSG_CE", MessageKey(number), langFile));
}

CString LoadLangTitle(int dialogId, LPCTSTR langFile)
{
    return ReadLangValue(u"String_CE", TitleKey(dialogId), langFile);
}

CString LoadLangControlText(int dialogId, int controlId, LPCTSTR langFile)
{
    return ReplaceLangLineBreaks(ReadLangValue(u"String_CE", ControlKey(dialogId, controlId), langFile));
}

CLangTextTable::CLangTextTable(std::string bytes) : m_bytes(std::move(bytes)), m_index(m_bytes, false) {}

CString CLangTextTable::Message(int number) const
{
    return ReplaceLangLineBreaks(LookUpLangValue(m_bytes, m_index, false, u"MSG_CE", MessageKey(number)));
}

CString CLangTextTable::Title(int dialogId) const
{
    return LookUpLangValue(m_bytes, m_index, false, u"String_CE", TitleKey(dialogId));
}

CString CLangTextTable::ControlText(int dialogId, int controlId) const
{
    return ReplaceLangLineBreaks(
        LookUpLangValue(m_bytes, m_index, false, u"String_CE", ControlKey(dialogId, controlId)));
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
