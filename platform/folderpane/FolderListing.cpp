#include "platform/folderpane/FolderListing.h"

#include <string>

#include "platform/base/SystemTime.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"
#include "platform/text/Codepage.h"

namespace folderpane
{

namespace
{

constexpr int kIniLineChars = 259;
// The programs refuse to read a whole file beyond this size; upload.ini alike.
constexpr std::size_t kMaxWholeFileBytes = 64u << 20;

// Every entry of `pattern` in listing order, with its attributes.
template <typename Visit> void ForEachEntry(const CString& pattern, Visit visit)
{
    WIN32_FIND_DATA data;
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        visit(data);
    } while (FindNextFile(find, &data));
    FindClose(find);
}

// The whole file; "" when it cannot be read or is beyond the limit.
std::string ReadWholeFile(const CString& path)
{
    std::string bytes;
    HANDLE file =
        CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
        if (bytes.size() + got > kMaxWholeFileBytes) {
            bytes.clear();
            break;
        }
        bytes.append(chunk, got);
    }
    CloseHandle(file);
    return bytes;
}

} // namespace

CString WithSeparator(const CString& folder)
{
    CString s = folder;
    while (s.GetLength() > 1 && s[s.GetLength() - 1] == u'\\' && s[s.GetLength() - 2] == u'\\')
        s = s.Left(s.GetLength() - 1);
    if (s.IsEmpty() || s[s.GetLength() - 1] != u'\\') s += u"\\";
    return s;
}

std::vector<CString> ListProjects(const CString& root)
{
    std::vector<CString> projects;
    ForEachEntry(WithSeparator(root) + u"*", [&](const WIN32_FIND_DATA& d) {
        if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && d.cFileName[0] != u'.')
            projects.emplace_back(d.cFileName);
    });
    return projects;
}

std::vector<FileEntry> ListFiles(const CString& root, const CString& project, const CString& filter,
                                 const CString& uploadedText)
{
    std::vector<FileEntry> files;
    if (project.IsEmpty()) return files;
    const CString folder = WithSeparator(root) + project + u"\\";
    const std::string ini = ReadWholeFile(folder + u"upload.ini");
    ForEachEntry(folder + (filter.IsEmpty() ? CString(u"*") : filter), [&](const WIN32_FIND_DATA& d) {
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return;
        FileEntry e;
        e.name = d.cFileName;
        e.written = d.ftLastWriteTime;
        e.size = (static_cast<ULONGLONG>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
        e.upload = UploadStateText(UploadValue(ini, e.name), uploadedText);
        files.push_back(e);
    });
    return files;
}

CString UploadValue(std::string_view iniBytes, const CString& key)
{
    const std::u16string text = platform::text::GbkToWide(iniBytes);
    const std::u16string_view wanted(key.GetString());
    bool inResult = false;
    bool seenResult = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(u'\n', pos);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view whole(text.data() + pos, end - pos);
        pos = end + 1;
        if (!whole.empty() && whole.back() == u'\r') whole.remove_suffix(1);
        // The programs read a line in pieces of 259 characters; each piece is a line.
        for (size_t at = 0; at < whole.size() || at == 0; at += kIniLineChars) {
            const std::u16string_view line = whole.substr(at, kIniLineChars);
            if (!line.empty() && line.front() == u'[') {
                const size_t close = line.find(u']');
                const bool isResult = close != std::u16string_view::npos && line.substr(1, close - 1) == u"result";
                // Only the first "result" section counts.
                inResult = isResult && !seenResult;
                seenResult = seenResult || isResult;
            } else if (inResult && !line.empty() && line.front() != u';') {
                const size_t eq = line.find(u'=');
                if (eq != std::u16string_view::npos && line.substr(0, eq) == wanted)
                    return CString(line.substr(eq + 1));
            }
            if (whole.empty()) break;
        }
    }
    return CString();
}

CString UploadStateText(const CString& value, const CString& uploadedText)
{
    if (value.IsEmpty()) return CString();
    // A value with nothing after "##" still says the file went up: it shows as
    // uploaded, as the programs take it.
    const int mark = value.Find(u"##");
    return mark >= 0 && mark + 2 < value.GetLength() ? value.Mid(mark + 2) : uploadedText;
}

Preselection ResolvePreselection(const CString& root, const CString& current)
{
    Preselection p;
    CString rest = current;
    if (!rest.IsEmpty() && rest[0] == u'\\') {
        const CString base = WithSeparator(root);
        if (rest.GetLength() < base.GetLength() || rest.Left(base.GetLength()).CompareNoCase(base) != 0) return p;
        rest = rest.Mid(base.GetLength());
    }
    const int sep = rest.Find(u'\\');
    if (sep < 0) {
        p.project = rest;
        return p;
    }
    p.project = rest.Left(sep);
    p.file = rest.Mid(sep + 1);
    // A deeper path names no file of the project.
    if (p.file.Find(u'\\') >= 0) p.file = u"\\";
    return p;
}

bool NamesFile(const CString& listed, const CString& wanted)
{
    if (wanted.IsEmpty()) return false;
    if (listed.CompareNoCase(wanted) == 0) return true;
    const int dot = listed.ReverseFind(u'.');
    return dot > 0 && listed.Left(dot).CompareNoCase(wanted) == 0;
}

} // namespace folderpane
