/*
 * Reads and edits UTF-16 little-endian profile files held as whole texts. Each reader loads the
 * file's bytes, capped at kMaxProfileBytes, and asks framework::ini::LookUp for one key. Each
 * writer converts the bytes to UTF-16 units and edits the text line by line: ApplyWrite handles
 * one key or a section delete, and ApplySection replaces a whole section. The result is written
 * back with ReplaceFileContents. Line spans are recomputed for every edit, so no state is kept
 * between calls.
 */
#include "launcher/ProfileFile.h"

#include <algorithm>
#include <vector>

#include "framework/FileHelpers.h"
#include "framework/IniFile.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/ui/Wnd.h"

namespace launcher::profile
{
namespace
{

// One physical line of the file: [begin, end) in characters, LF included.
struct Span {
    std::size_t begin;
    // One past the LF, or the text's size for a last line without one.
    std::size_t end;
};

std::vector<Span> Lines(const std::u16string& text)
{
    std::vector<Span> lines;
    std::size_t pos = 0;
    // An empty text yields no lines, and a text ending in LF yields no empty line after it.
    while (pos < text.size()) {
        std::size_t lf = text.find(u'\n', pos);
        // Example: "a\r\nb" gives the spans [0,3) and [3,4).
        std::size_t end = lf == std::u16string::npos ? text.size() : lf + 1;
        lines.push_back({pos, end});
        pos = end;
    }
    return lines;
}

// The line without a leading byte-order mark and without its line end.
std::u16string_view Body(const std::u16string& text, Span s)
{
    std::u16string_view v(text.data() + s.begin, s.end - s.begin);
    // Only U+FEFF at the start of a line is skipped, which covers the mark the file starts with.
    if (!v.empty() && v.front() == u'\uFEFF') v.remove_prefix(1);
    // Both CR and LF are stripped, so CR LF lines and bare LF lines compare alike.
    while (!v.empty() && (v.back() == u'\n' || v.back() == u'\r'))
        v.remove_suffix(1);
    return v;
}

bool IsSection(std::u16string_view body, std::u16string_view section)
{
    // Exact and case-sensitive on the name, with text after "]" allowed: for section "A", "[A]"
    // and "[A] x" match, while "[AB]" and "[a]" do not.
    return body.size() >= section.size() + 2 && body[0] == u'[' && body.substr(1, section.size()) == section &&
           body[section.size() + 1] == u']';
}

bool IsKey(std::u16string_view body, std::u16string_view key)
{
    // The key must be followed at once by "=": for key "Lang", "Lang=1" matches, while "Lang =1"
    // and "Language=1" do not.
    return body.size() > key.size() && body.substr(0, key.size()) == key && body[key.size()] == u'=';
}

bool HasBreak(const char16_t* text)
{
    if (!text) return false;
    for (; *text; ++text)
        if (*text == u'\r' || *text == u'\n') return true;
    return false;
}

// Where the section's header line and its body lie.
struct Found {
    std::size_t header = std::u16string::npos; // index into the lines
    std::size_t next = 0;                      // the first line after the section
};

Found FindSection(const std::u16string& text, const std::vector<Span>& lines, std::u16string_view section)
{
    Found f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string_view body = Body(text, lines[i]);
        if (f.header == std::u16string::npos) {
            // The first matching header wins; later headers of the same name are left alone.
            if (IsSection(body, section)) f.header = i;
            continue;
        }
        // Any line starting with "[" ends the section, whether or not it is a well-formed header.
        if (!body.empty() && body[0] == u'[') {
            f.next = i;
            return f;
        }
    }
    f.next = lines.size();
    return f;
}

std::size_t Offset(const std::u16string& text, const std::vector<Span>& lines, std::size_t index)
{
    // An index past the last line maps to the text's end, so a section that runs to the end is
    // removed or replaced through the end.
    return index < lines.size() ? lines[index].begin : text.size();
}

// Text inserted after a last line without a line end starts on a line of its own.
std::u16string LineStart(const std::u16string& text, std::size_t at)
{
    // An empty text, or one already ending in LF, needs no break.
    return at > 0 && text[at - 1] != u'\n' ? u"\r\n" : u"";
}

} // namespace

std::u16string Utf16Units(std::string_view bytes)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Two bytes per unit, low byte first; an odd last byte is dropped. The bytes FF FE become
    // U+FEFF, which stays in the text and is skipped by Body.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

std::string Utf16Bytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        // Low byte first, the inverse of Utf16Units, so a read followed by a write keeps a leading
        // mark.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::u16string LookUp(std::string_view bytes, std::u16string_view section, std::u16string_view key, bool& found)
{
    // The untranslated read is the system INI's reading: LF ends a line, a leading
    // mark is dropped, 259 characters at a time.
    return framework::ini::LookUp(bytes, true, section, key, found);
}

bool ApplyWrite(std::u16string& text, const char16_t* section, const char16_t* key, const char16_t* value)
{
    // A null section asks for nothing and counts as success.
    if (!section) return true;
    // A CR or LF in any part would split the written line, so the request is refused before the
    // text is touched.
    if (HasBreak(section) || HasBreak(key) || HasBreak(value)) return false;
    const std::vector<Span> lines = Lines(text);
    const Found f = FindSection(text, lines, section);
    if (f.header == std::u16string::npos) {
        // Nothing to delete in a section that is not there.
        if (!key || !value) return true;
        // Appended with a CR LF before it even when the text already ends in one: "" with S, k, v
        // becomes "\r\n[S]\r\nk=v\r\n".
        text += u"\r\n[" + std::u16string(section) + u"]\r\n" + key + u"=" + value + u"\r\n";
        return true;
    }
    if (!key) {
        // A null key removes the header and every line up to the next section header or the end.
        text.erase(lines[f.header].begin, Offset(text, lines, f.next) - lines[f.header].begin);
        return true;
    }
    // Only lines between the header and the next section are searched, and the first matching key
    // line is the one changed.
    std::size_t keyLine = std::u16string::npos;
    for (std::size_t i = f.header + 1; i < f.next; ++i)
        if (IsKey(Body(text, lines[i]), key)) {
            keyLine = i;
            break;
        }
    // A null value leaves this empty, so replacing the key line with it deletes that line.
    const std::u16string line = value ? std::u16string(key) + u"=" + value + u"\r\n" : std::u16string();
    if (keyLine != std::u16string::npos) {
        // The whole physical line, including its line end, is replaced, so an LF-only line becomes
        // CR LF.
        text.replace(lines[keyLine].begin, lines[keyLine].end - lines[keyLine].begin, line);
        return true;
    }
    // Deleting a key that is not there changes nothing.
    if (!value) return true;
    // After the section's last line that holds something, so that the blank lines
    // between sections stay between them.
    std::size_t after = f.header;
    for (std::size_t i = f.header + 1; i < f.next; ++i)
        if (!Body(text, lines[i]).empty()) after = i;
    // Example: "[S]\r\na=1\r\n\r\n[T]\r\n" with key b and value 2 makes after the "a=1" line and
    // at 9, so "b=2\r\n" goes before the blank line.
    const std::size_t at = lines[after].end;
    // At the end of a last line without LF, LineStart puts the new line on a line of its own.
    text.insert(at, LineStart(text, at) + line);
    return true;
}

bool ApplySection(std::u16string& text, const char16_t* section, const std::u16string& lines)
{
    // Unlike ApplyWrite, a null section fails here.
    if (!section || HasBreak(section)) return false;
    const std::vector<Span> spans = Lines(text);
    const Found f = FindSection(text, spans, section);
    const std::u16string block = u"[" + std::u16string(section) + u"]\r\n" + lines;
    if (f.header == std::u16string::npos) {
        text += LineStart(text, text.size()) + block;
        return true;
    }
    const std::size_t begin = spans[f.header].begin;
    // Everything from the header up to the next section or the end is replaced, so the section's
    // old keys, comments and blank lines are dropped.
    text.replace(begin, Offset(text, spans, f.next) - begin, block);
    return true;
}

} // namespace launcher::profile

namespace
{

namespace lp = launcher::profile;

bool ReadProfileBytes(LPCTSTR path, std::string& bytes)
{
    if (!path || !ReadFileBytes(path, bytes)) return false;
    // An oversize file is read but then refused, so callers treat it as unreadable.
    return bytes.size() <= kMaxProfileBytes;
}

bool ReadValue(LPCTSTR section, LPCTSTR key, LPCTSTR path, std::u16string& value)
{
    std::string bytes;
    if (!section || !key || !ReadProfileBytes(path, bytes)) return false;
    bool found = false;
    value = lp::LookUp(bytes, section, key, found);
    return found;
}

void RemoveCr(std::u16string& text)
{
    std::erase(text, u'\r');
}

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not scanned again.
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::u16string TextValue(LPCTSTR section, LPCTSTR key, LPCTSTR path, bool& found)
{
    std::u16string value;
    found = ReadValue(section, key, path, value);
    if (!found) return {};
    // The cut to 999 characters comes before the replacements, so it counts the file's own
    // characters.
    if (value.size() > static_cast<std::size_t>(kProfileTextChars - 1)) value.resize(kProfileTextChars - 1);
    ReplaceAll(value, u"\\n", u"\n");
    // This runs after the "\n" replacement, so an escaped line feed survives while the CR the
    // reader left is removed.
    RemoveCr(value);
    return value;
}

bool WriteText(LPCTSTR path, const std::u16string& text)
{
    return ReplaceFileContents(path, lp::Utf16Bytes(text)) != FALSE;
}

} // namespace

DWORD ReadProfileValue(LPCTSTR section, LPCTSTR key, LPCTSTR defaultValue, LPTSTR buffer, DWORD size, LPCTSTR path)
{
    std::u16string value;
    // A null default gives an empty value.
    if (!ReadValue(section, key, path, value)) value = defaultValue ? defaultValue : u"";
    if (!buffer || size == 0) return 0;
    // Example: size 5 with the value "abcdefg" copies "abcd", terminates at buffer[4] and returns
    // 4.
    const std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    value.copy(buffer, n);
    buffer[n] = u'\0';
    return static_cast<DWORD>(n);
}

CString ReadProfileText(LPCTSTR section, LPCTSTR key, LPCTSTR path)
{
    bool found = false;
    return CString(TextValue(section, key, path, found));
}

CString ReadProfileFolder(LPCTSTR section, LPCTSTR key, LPCTSTR path)
{
    CString text = ReadProfileText(section, key, path);
    const int slash = text.ReverseFind(u'\\');
    // Example: D:\app\run.exe gives D:\app.
    return slash >= 0 ? text.Left(slash) : text;
}

int ReadProfileList(LPCTSTR sectionPrefix, int count, LPCTSTR key, CStringArray& values, LPCTSTR path)
{
    values.RemoveAll();
    std::string bytes;
    if (!sectionPrefix || !key || count <= 0 || !ReadProfileBytes(path, bytes)) return 0;
    count = std::min(count, kMaxProfileList);
    for (int i = 0; i < count; ++i) {
        CString section;
        // With the prefix "Item" and a count of 3, the sections are "Item0", "Item1" and "Item2",
        // all looked up in the same bytes.
        section.Format(u"%s%d", sectionPrefix, i);
        bool found = false;
        std::u16string value = lp::LookUp(bytes, section.GetString(), key, found);
        RemoveCr(value);
        // An entry is added for every index, found or not, so the result equals count after the
        // kMaxProfileList cap.
        values.Add(CString(value));
    }
    return static_cast<int>(values.GetSize());
}

BOOL WriteProfileValue(LPCTSTR section, LPCTSTR key, LPCTSTR value, LPCTSTR path)
{
    std::string bytes;
    if (!ReadProfileBytes(path, bytes)) return FALSE;
    std::u16string text = lp::Utf16Units(bytes);
    const std::u16string before = text;
    if (!lp::ApplyWrite(text, section, key, value)) return FALSE;
    // An unchanged text, such as a no-op request or a value already as given, is not rewritten.
    if (text == before) return TRUE;
    return WriteText(path, text);
}

BOOL WriteProfileSection(LPCTSTR section, LPCTSTR strings, LPCTSTR path)
{
    std::u16string lines;
    std::size_t total = 0;
    // Each string ends at its zero and the list ends at an empty string; a null list gives an
    // empty section.
    for (LPCTSTR p = strings; p && *p;) {
        std::u16string_view one(p);
        total += one.size();
        // total counts characters but not the zeros, and going past kProfileTextChars fails before
        // the file is read.
        if (total > static_cast<std::size_t>(kProfileTextChars)) return FALSE;
        if (one.find_first_of(u"\r\n") != std::u16string_view::npos) return FALSE;
        lines += std::u16string(one) + u"\r\n";
        p += one.size() + 1;
    }
    std::string bytes;
    if (!ReadProfileBytes(path, bytes)) return FALSE;
    std::u16string text = lp::Utf16Units(bytes);
    if (!lp::ApplySection(text, section, lines)) return FALSE;
    return WriteText(path, text);
}

void ApplyDialogTexts(CWnd* dialog, UINT dialogId, LPCTSTR path, BOOL ce)
{
    if (!dialog || !dialog->GetSafeHwnd()) return;
    const LPCTSTR section = ce ? u"String_CE" : u"String";
    auto lookUp = [&](const CString& key, CString& out) {
        bool found = false;
        std::u16string value;
        if (ce) {
            value = TextValue(section, key.GetString(), path, found);
            // The text reader has already removed CR, so this marker is the only way a CE text
            // gets line breaks.
            ReplaceAll(value, u"#换行符#", u"\r\n");
        } else {
            found = ReadValue(section, key.GetString(), path, value);
            // The untranslated value keeps any CR its line ended with.
            if (value.size() > static_cast<std::size_t>(kProfileTextChars - 1)) value.resize(kProfileTextChars - 1);
        }
        out = CString(value);
        return found;
    };
    CString key, text;
    // Example: dialog 127 reads "IDD127_Title", and its control 1054 reads "IDD127_1054".
    key.Format(u"IDD%d_Title", dialogId);
    if (lookUp(key, text)) dialog->SetWindowText(text);
    // Walks only the direct children: the first child, then its siblings.
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        key.Format(u"IDD%d_%d", dialogId, child->GetDlgCtrlID());
        if (lookUp(key, text)) child->SetWindowText(text);
    }
}

CString GetModuleFolder()
{
    TCHAR path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    CString folder(path);
    const int slash = folder.ReverseFind(u'\\');
    // A path with no backslash gives an empty folder.
    return slash >= 0 ? folder.Left(slash) : CString();
}
