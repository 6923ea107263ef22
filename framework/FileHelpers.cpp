/*
 * Thin wrappers over the CE file calls that report failure as FALSE or an empty string. Each
 * opened handle is held by FileHandle, which closes it on every return path. Reads go through
 * ReadFileBytes and its size limit, and text reads decode those bytes as GBK or UTF-16LE.
 * Whole-file writes go through ReplaceFileContents, and folder walks follow CFileFinder's
 * read-ahead order.
 */
#include "framework/FileHelpers.h"

#include "framework/DataNames.h"
#include "framework/FileFinder.h"
#include "platform/base/LastError.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileApi.h"
#include "platform/files/FindFile.h"

namespace
{

class FileHandle
{
public:
    explicit FileHandle(HANDLE h) : m_h(h) {}
    ~FileHandle()
    {
        if (Valid()) CloseHandle(m_h);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // Both INVALID_HANDLE_VALUE, which CreateFile returns on failure, and null count as no handle,
    // so the destructor never closes either one.
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

} // namespace

BOOL ReadFileBytes(LPCTSTR path, std::string& bytes)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FileHandle file(
        CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid()) return FALSE;
    DWORD high = 0;
    DWORD low = GetFileSize(file.Get(), &high);
    // A non-zero high word means a size of 4 GiB or more, which is refused like any size above the
    // limit.
    if (high != 0 || low > kMaxReadBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::string data;
    data.resize(low);
    DWORD total = 0;
    // The size may change under us (another program rewrites the file): read
    // until the end, whatever the first size said, within the limit.
    for (;;) {
        // The buffer always keeps at least 4096 free bytes, so a file that grew can still be read.
        // A 10000-byte file grows the buffer to 14096; the first read gets 10000, the next gets 0,
        // and the string is cut back to 10000.
        if (data.size() - total < 4096) data.resize(data.size() + 4096);
        if (data.size() > kMaxReadBytes + 4096) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        DWORD got = 0;
        if (!ReadFile(file.Get(), data.data() + total, static_cast<DWORD>(data.size() - total), &got, nullptr))
            return FALSE;
        if (got == 0) break;
        total += got;
    }
    data.resize(total);
    bytes = std::move(data);
    return TRUE;
}

BOOL PathMatchesAttributes(LPCTSTR path, DWORD mask)
{
    if (!path) return FALSE;
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(path, &data);
    if (find == INVALID_HANDLE_VALUE) return FALSE;
    FindClose(find);
    // A zero mask asks only whether the search found the path.
    if (mask == 0) return TRUE;
    return (data.dwFileAttributes & mask) != 0 ? TRUE : FALSE;
}

BOOL PathExists(LPCTSTR path)
{
    return PathMatchesAttributes(path, 0);
}

BOOL FolderExists(LPCTSTR path)
{
    return PathMatchesAttributes(path, FILE_ATTRIBUTE_DIRECTORY);
}

WORD ChooseStartStorage()
{
    const CString cardRoot = GetStorageDataRoot(0);
    if (FolderExists(cardRoot)) return 0;
    // The card is kept both when the folder is created here and when it already exists.
    if (CreateDirectory(cardRoot, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    return 1;
}

BOOL CanOpenFile(LPCTSTR path)
{
    if (!path) return FALSE;
    FileHandle file(
        CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    return file.Valid() ? TRUE : FALSE;
}

CString ReadTextFile(LPCTSTR path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return CString();
    return CString(CStringA(std::move(bytes)));
}

CString ReadTextFileEitherForm(LPCTSTR path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) return CString();
    return DecodeTextEitherForm(bytes);
}

CString DecodeTextEitherForm(const std::string& bytes)
{
    bool bom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xFE;
    bool wide = bom;
    // Only odd offsets are checked: "A\0B\0" has a zero at offset 1 and decodes as UTF-16LE to
    // "AB", while "AB" stays GBK.
    for (std::size_t i = 1; i < bytes.size() && !wide; i += 2)
        if (bytes[i] == 0) wide = true;
    if (!wide) return CString(CStringA(bytes));
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = bom ? 2 : 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    return CString(std::move(text));
}

BOOL WriteTextFile(LPCTSTR path, const CString& text)
{
    if (!path) return FALSE;
    return ReplaceFileContents(path, text.ToAnsi());
}

BOOL WriteTextAtEnd(LPCTSTR path, const CString& text)
{
    if (!path) return FALSE;
    FileHandle file(CreateFile(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr));
    if (!file.Valid()) return FALSE;
    // A low position of all ones can be a valid position, so the move counts as failed only when
    // the last error is set.
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != 0)
        return FALSE;
    std::string bytes = text.ToAnsi();
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return FALSE;
    // A write of fewer bytes than the text holds is reported as a failure.
    return written == bytes.size() ? TRUE : FALSE;
}

int SplitString(const CString& text, const CString& separator, CStringArray& parts)
{
    if (text.IsEmpty() || separator.IsEmpty()) return 0;
    const std::u16string& s = text.Str();
    const std::u16string& sep = separator.Str();
    std::size_t start = 0;
    for (;;) {
        std::size_t hit = s.find(sep, start);
        std::size_t end = hit == std::u16string::npos ? s.size() : hit;
        // Empty fields are skipped: "a,,b" split on "," adds "a" and "b". The count returned
        // includes any parts the array already held.
        if (end > start) parts.Add(CString(s.substr(start, end - start)));
        if (hit == std::u16string::npos) break;
        start = hit + sep.size();
    }
    return static_cast<int>(parts.GetSize());
}

int CountFolderEntries(const CString& folder)
{
    CString pattern = folder;
    if (pattern.IsEmpty() || pattern[pattern.GetLength() - 1] != u'\\') pattern += u'\\';
    pattern += u"*.*";
    CFileFinder finder;
    int count = 0;
    if (!finder.FindFile(pattern)) return 0;
    BOOL more = TRUE;
    // Because of the read-ahead order, the entry checked after each call is the one that call made
    // current, including the last one when the call returns FALSE. For ".", ".." and "a", the
    // third call returns FALSE with "a" current, giving a count of 1.
    while (more) {
        more = finder.FindNextFile();
        if (!finder.IsDots()) ++count;
    }
    return count;
}

CString MakeUniqueFileName(const CString& path)
{
    int dot = path.ReverseFind(u'.');
    CString stem = dot >= 0 ? path.Left(dot) : path;
    CString extension = dot >= 0 ? path.Mid(dot + 1) : CString();
    CString candidate = path;
    CString added;
    // Bounded: a folder cannot hold more names than this in practice, and a
    // name that keeps opening (a device name) must not loop for ever.
    for (int i = 0; i < 1000 && CanOpenFile(candidate); ++i) {
        // The suffix builds up: "x.txt" tries "x-1.txt", then "x-1-1.txt", and so on.
        added += u"-1";
        candidate = stem + added + u"." + extension;
    }
    return candidate;
}
