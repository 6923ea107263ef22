#include "framework/LangText.h"

#include <charconv>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "framework/FileHelpers.h"
#include "framework/IniFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileVersion.h"
#include "platform/resources/Resources.h"

namespace
{

constexpr DWORD kValueChars = 1000;

// A language file is read once and kept with the version it was read at. The
// main dialog asks for a text on every frame, so a kept file answers from memory
// while the file layer says no file can have changed since it was last compared
// (FilesAsAt); otherwise the file's version is compared again and the file read
// again if it is another one now.
struct LangFileCache {
    platform::files::FileVersion version;
    std::string bytes;
    framework::ini::Index index;
};

struct KeptLangFile {
    std::shared_ptr<const LangFileCache> file;
    platform::files::FileChangeMark compared;
};

std::mutex g_langCacheLock;
std::map<std::u16string, KeptLangFile, std::less<>> g_langCache;

// nullptr when the file gives no text, whatever the reason: missing, a folder,
// a pipe or anything else that is not a regular file, or a file that cannot be
// read now (the layer's share table in the way, its rights).
std::shared_ptr<const LangFileCache> LangFile(LPCTSTR langFile)
{
    // Marked before the comparison: a change made while it runs is still seen.
    const platform::files::FileChangeMark mark = platform::files::MarkFileChanges();
    const platform::files::FileVersion now = platform::files::GetFileVersion(langFile);
    const std::u16string_view name(langFile);
    {
        std::lock_guard<std::mutex> guard(g_langCacheLock);
        auto it = g_langCache.find(name);
        if (it != g_langCache.end() && now.exists && it->second.file->version == now) {
            it->second.compared = mark;
            return it->second.file;
        }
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
        g_langCache[std::u16string(name)] = KeptLangFile{fresh, mark};
    }
    return fresh;
}

// A key made in place ("MSG_70", "IDD135_1027"), its numbers written as "%d"
// writes them.
class LangKey
{
public:
    LangKey& Text(std::u16string_view text)
    {
        for (char16_t c : text)
            Put(c);
        return *this;
    }
    LangKey& Number(int number)
    {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        for (const char* d = digits; d != end; ++d)
            Put(static_cast<char16_t>(*d));
        return *this;
    }
    std::u16string_view View() const { return {m_chars, m_length}; }

private:
    void Put(char16_t c)
    {
        if (m_length < sizeof m_chars / sizeof m_chars[0]) m_chars[m_length++] = c;
    }
    char16_t m_chars[48];
    std::size_t m_length = 0;
};

// The value as read into the device's buffer of kValueChars characters, with the
// line-break sequence replaced when asked.
CString LangValue(std::u16string_view value, bool lineBreaks)
{
    if (value.size() > kValueChars - 1) value = value.substr(0, kValueChars - 1);
    if (lineBreaks && value.find(kLangLineBreak) != std::u16string_view::npos)
        return ReplaceLangLineBreaks(CString(value));
    return CString(value);
}

CString LookUpLangValue(const std::string& bytes, const framework::ini::Index& index, bool utf16, LPCTSTR section,
                        std::u16string_view key, bool lineBreaks)
{
    if (framework::ini::Index::Answers(section, key)) {
        const std::u16string* found = index.Find(section, key);
        return found ? LangValue(*found, lineBreaks) : CString();
    }
    bool found = false;
    return LangValue(framework::ini::LookUp(bytes, utf16, section, key, found), lineBreaks);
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

// The same lookup in the program's own table of the file's language.
CString BuiltInLangValue(LPCTSTR section, std::u16string_view key, LPCTSTR langFile, bool lineBreaks)
{
    std::string bytes;
    if (!LoadResourceBytes(IsEnglishFile(langFile) ? IDR_LANG_ENGLISH : IDR_LANG_CHINESE, bytes)) return CString();
    bool found = false;
    return LangValue(framework::ini::LookUp(bytes, false, section, key, found), lineBreaks);
}

CString ReadLangValue(LPCTSTR section, std::u16string_view key, LPCTSTR langFile, bool lineBreaks)
{
    if (!langFile || !*langFile) return CString();
    const std::u16string_view name(langFile);
    const bool utf16 = name == kSystemIniPath;
    {
        std::lock_guard<std::mutex> guard(g_langCacheLock);
        auto it = g_langCache.find(name);
        if (it != g_langCache.end() && platform::files::FilesAsAt(it->second.compared)) {
            const LangFileCache& file = *it->second.file;
            return LookUpLangValue(file.bytes, file.index, utf16, section, key, lineBreaks);
        }
    }
    auto file = LangFile(langFile);
    if (file) return LookUpLangValue(file->bytes, file->index, utf16, section, key, lineBreaks);
    // A language file that gives no text, for whatever reason, gives the
    // program's own texts of its language: no box, button or heading goes blank
    // because a folder or a pipe lies under its name, it was deleted, start-up
    // could not write it or the layer's share table is in the way. The system
    // INI has no table of its own.
    if (!utf16) return BuiltInLangValue(section, key, langFile, lineBreaks);
    return CString();
}

} // namespace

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
    return ReadLangValue(u"MSG_CE", LangKey().Text(u"MSG_").Number(number).View(), langFile, true);
}

CString LoadLangTitle(int dialogId, LPCTSTR langFile)
{
    return ReadLangValue(u"String_CE", LangKey().Text(u"IDD").Number(dialogId).Text(u"_Title").View(), langFile, false);
}

CString LoadLangControlText(int dialogId, int controlId, LPCTSTR langFile)
{
    return ReadLangValue(u"String_CE", LangKey().Text(u"IDD").Number(dialogId).Text(u"_").Number(controlId).View(),
                         langFile, true);
}

CLangTextTable::CLangTextTable(std::string bytes) : m_bytes(std::move(bytes)), m_index(m_bytes, false) {}

CString CLangTextTable::Message(int number) const
{
    return LookUpLangValue(m_bytes, m_index, false, u"MSG_CE", LangKey().Text(u"MSG_").Number(number).View(), true);
}

CString CLangTextTable::Title(int dialogId) const
{
    return LookUpLangValue(m_bytes, m_index, false, u"String_CE",
                           LangKey().Text(u"IDD").Number(dialogId).Text(u"_Title").View(), false);
}

CString CLangTextTable::ControlText(int dialogId, int controlId) const
{
    return LookUpLangValue(m_bytes, m_index, false, u"String_CE",
                           LangKey().Text(u"IDD").Number(dialogId).Text(u"_").Number(controlId).View(), true);
}

CString LoadBuiltInLangMessage(int number, LPCTSTR langFile)
{
    return BuiltInLangValue(u"MSG_CE", LangKey().Text(u"MSG_").Number(number).View(), langFile, true);
}

void WriteLanguageFiles(const CString& programFolder, BOOL restoreEmptyMsg253)
{
    const struct {
        const TCHAR* name;
        UINT id;
    } files[] = {{kLangFileChinese, IDR_LANG_CHINESE}, {kLangFileEnglish, IDR_LANG_ENGLISH}};
    for (const auto& f : files) {
        CString path = programFolder + f.name;
        // The same test of what is there as the lookups': anything but a
        // regular file is written over when it can be (a folder or a pipe
        // refuses, and its texts come from the table anyway).
        if (!platform::files::GetFileVersion(path).exists) {
            ExtractResourceFile(f.id, path);
        } else if (restoreEmptyMsg253 && LoadLangMessage(253, path).IsEmpty()) {
            // The replacement goes over the old file in one step, so there is no
            // moment without a language file.
            ExtractResourceFile(f.id, path);
        }
    }
}
