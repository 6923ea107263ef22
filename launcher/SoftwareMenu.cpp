/*
 * Parses the software list file and builds the menu's buttons from it. ListValue and Entries work
 * on bytes already read; ReadListValue and ReadEntries add the file read and the size limit. Build
 * combines these with ReadProfileText: it chooses captions by the language read from the system
 * file, then lays out the buttons one below another in tab order.
 */
#include "launcher/SoftwareMenu.h"

#include <algorithm>

#include "framework/FileHelpers.h"
#include "framework/IniFile.h"
#include "framework/SysPara.h"
#include "framework/TextNumbers.h"
#include "launcher/ProfileFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/resources/Resources.h"
#include "platform/ui/WinApp.h"

namespace launcher::softlist
{

std::u16string ListValue(std::string_view bytes, std::u16string_view key)
{
    const std::u16string text = launcher::profile::Utf16Units(bytes);
    const std::u16string_view all(text);
    auto withoutCr = [](std::u16string_view v) {
        std::u16string out(v);
        std::erase(out, u'\r');
        return out;
    };
    // pos moves one past each LF, so a last line without LF is still read and a trailing LF ends
    // the loop with no empty line.
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t lf = all.find(u'\n', pos);
        std::size_t end = lf == std::u16string_view::npos ? all.size() : lf;
        std::u16string_view line = all.substr(pos, end - pos);
        pos = end + 1;
        // A byte-order mark is stripped from any line that begins with one, not only the first
        // line.
        if (!line.empty() && line.front() == u'\uFEFF') line.remove_prefix(1);
        const std::size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos) continue;
        const std::u16string_view name = line.substr(0, eq);
        // A name that contains CR is compared after removing it, so "Pa\rth" matches the key
        // "Path"; a name without CR is compared directly, without a copy.
        const bool match = name.find(u'\r') == std::u16string_view::npos ? name == key : withoutCr(name) == key;
        // The value also loses its CR, so the CRLF line "Path=C:\x\r" gives "C:\x".
        if (match) return withoutCr(line.substr(eq + 1));
    }
    return {};
}

std::vector<CSoftwareMenu::Entry> Entries(std::string_view bytes, int count)
{
    std::vector<CSoftwareMenu::Entry> entries;
    // A negative count gives no entries, and a count above kMaxEntries reads only the first 32
    // sections.
    count = std::clamp(count, 0, CSoftwareMenu::kMaxEntries);
    if (count == 0) return entries;
    // The list is read once and answered from its index; each value as the
    // profile list reader gives it (CR removed).
    const framework::ini::Index index(bytes, true);
    auto value = [&](const std::u16string& section, std::u16string_view key) {
        const std::u16string* found = index.Find(section, key);
        std::u16string v = found ? *found : std::u16string();
        std::erase(v, u'\r');
        return CString(v);
    };
    for (int i = 0; i < count; ++i) {
        // Sections are named SW0 up to SW(count-1). A missing section or key gives an empty field,
        // and the entry is added anyway.
        const std::u16string section = u"SW" + IntToText(i).Str();
        entries.push_back({value(section, u"Path"), value(section, u"NameChs"), value(section, u"NameEng")});
    }
    return entries;
}

} // namespace launcher::softlist

CString ReadListValue(LPCTSTR key, LPCTSTR path)
{
    std::string bytes;
    // A null argument, an unreadable file or one larger than kMaxProfileBytes gives an empty
    // string, the same result as a missing key.
    if (!key || !path || !ReadFileBytes(path, bytes) || bytes.size() > kMaxProfileBytes) return CString();
    return CString(launcher::softlist::ListValue(bytes, key));
}

namespace
{

// Resource "BIN" 141, the complete default system file.
BOOL WriteDefaultSystemFile(LPCTSTR path)
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResource(module, MAKEINTRESOURCE(141), u"BIN");
    if (!found) return FALSE;
    HGLOBAL data = LoadResource(module, found);
    const void* bytes = data ? LockResource(data) : nullptr;
    // A failed find, load or lock returns FALSE and leaves the target file untouched.
    if (!bytes) return FALSE;
    // The resource's full size is written, replacing whatever the file held.
    return ReplaceFileContents(path, std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found)));
}

int ReadLanguage(const CString& sysIniPath)
{
    std::string bytes;
    // An unreadable or oversized file gives language 0, which makes Build use the NameChs
    // captions.
    if (!ReadFileBytes(sysIniPath, bytes) || bytes.size() > kMaxProfileBytes) return 0;
    CSysPara para(CSysPara::ShortLayout, CSysPara::InPlace);
    para.LoadText(DecodeTextEitherForm(bytes));
    return para.m_nLanguage;
}

} // namespace

std::vector<CSoftwareMenu::Entry> CSoftwareMenu::ReadEntries(LPCTSTR listPath, int count)
{
    std::string bytes;
    if (!listPath || !ReadFileBytes(listPath, bytes) || bytes.size() > kMaxProfileBytes) return {};
    return launcher::softlist::Entries(bytes, count);
}

int CSoftwareMenu::Build(CWnd* pParent, LPCTSTR listPath)
{
    // Buttons from an earlier build are destroyed first, so an early return leaves an empty menu
    // and returns 0.
    m_buttons.clear();
    if (!pParent || !pParent->GetSafeHwnd() || !listPath) return 0;

    // 1
    const CString sysIni = ReadProfileText(u"SystemSoftware", u"SysIniPath", listPath);
    // ReadLanguage then reads whatever the path holds, and gives 0 if the file still cannot be
    // read.
    if (!sysIni.IsEmpty() && !PathExists(sysIni)) WriteDefaultSystemFile(sysIni);
    m_nLanguage = sysIni.IsEmpty() ? 0 : ReadLanguage(sysIni);
    auto caption = [&](const CString& chs, const CString& eng) { return m_nLanguage != 0 ? eng : chs; };

    // 2
    const int count = TextToInt(ReadListValue(u"nNumOfSW", listPath));
    const std::vector<Entry> entries = ReadEntries(listPath, count);

    // 3, 4
    UINT id = kFirstButtonId;
    // Each button that is made takes the next slot, so skipped entries leave no gap. With kStep
    // 80, the button at k = 2 spans y 310 to 390.
    auto add = [&](const CString& text, bool visible) {
        const int k = static_cast<int>(m_buttons.size());
        CRect rect(kLeft, kTop + kStep * k, kRight, kBottom + kStep * k);
        auto button = std::make_unique<CButton>();
        DWORD style = WS_CHILD | WS_TABSTOP | (visible ? WS_VISIBLE : 0);
        // When Create fails the button is dropped, but the id still advances at the caller, so ids
        // stay tied to list positions.
        if (!button->Create(text, style, rect, pParent, id)) return;
        // Placing each button after the previous one in z-order keeps the tab order running from
        // top to bottom.
        if (!m_buttons.empty())
            button->SetWindowPos(m_buttons.back().get(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_buttons.push_back(std::move(button));
    };
    for (const Entry& e : entries) {
        if (PathExists(e.path)) add(caption(e.nameChs, e.nameEng), true);
        // The id advances for every entry, shown or not, so entry i always has id kFirstButtonId +
        // i.
        ++id;
    }
    CString settingsPath = ReadProfileText(u"SysSW1", u"Path", listPath);
    if (!settingsPath.IsEmpty() && PathExists(settingsPath))
        add(caption(ReadProfileText(u"SysSW1", u"NameChs", listPath), ReadProfileText(u"SysSW1", u"NameEng", listPath)),
            true);
    // The settings id is reserved even when its button is not made. With n entries, settings take
    // 500 + n, the update 501 + n and the language button 502 + n.
    ++id;
    add(caption(ReadProfileText(u"SysSW0", u"NameChs", listPath), ReadProfileText(u"SysSW0", u"NameEng", listPath)),
        true);
    // Only the path is stored; the update button is made whether or not that path exists.
    m_updatePath = CString(u"\\硬盘") + ReadProfileText(u"SysSW0", u"Path", listPath);
    ++id;
    // The language button carries the other language's name as its caption and is created hidden.
    add(m_nLanguage != 0 ? CString(u"简体中文") : CString(u"English"), false);
    return static_cast<int>(m_buttons.size());
}
