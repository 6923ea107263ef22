/*
 * Implements CFile by forwarding each operation to the Win32-style file calls and to the
 * FileObject registered behind the handle. Open turns the MFC-style open flags into a CreateFile
 * access mask, share mode and disposition. It also records how many exceptions are in flight, so
 * the destructor can tell a normal scope exit from unwinding. Read and Write go through ReadFile
 * and WriteFile. Seek, length, position, status and the gathered part transfers look up the
 * FileObject directly. Close and Abort both detach the handle before releasing it, so after either
 * call the object is closed even if releasing failed.
 */
#include "platform/files/File.h"

#include <exception>
#include <typeinfo>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/files/FileObject.h"
#include "platform/files/FindFile.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace
{

// Empty when the handle does not name a FileObject; callers treat that as an invalid file.
std::shared_ptr<platform::files::FileObject> Object(HANDLE h)
{
    return platform::LookupHandleAs<platform::files::FileObject>(h);
}

// A FILETIME that CTime cannot represent becomes time 0 instead of throwing out of GetStatus.
CTime TimeFrom(const FILETIME& ft)
{
    try {
        return CTime(ft);
    } catch (CException* e) {
        e->Delete();
        return CTime(static_cast<__time64_t>(0));
    }
}

} // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

// Wraps an existing handle without owning it: m_bCloseOnDelete stays FALSE, so the destructor
// leaves the handle open.
CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR path, UINT openFlags) : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE)
{
    CFileException error;
    // Failure is thrown with the OS code and the given path instead of being returned.
    if (!Open(path, openFlags, &error)) CFileException::ThrowOsError(error.m_lOsError, path);
}

CFile::~CFile()
{
    // Only a file this object opened itself is released here.
    if (m_hFile == INVALID_HANDLE_VALUE || !m_bCloseOnDelete) return;
    // More exceptions in flight than at Open means the scope is being left by unwinding; Abort
    // then keeps the old content of a replacement instead of committing the new one.
    if (std::uncaught_exceptions() > m_uncaughtAtOpen) {
        Abort();
        return;
    }
    // A failing Close must not escape a destructor, so its exception is deleted.
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

BOOL CFile::Open(LPCTSTR path, UINT openFlags, CFileException* error)
{
    // Reopening an open object aborts the previous file first, so an unfinished replacement is
    // discarded rather than committed.
    if (m_hFile != INVALID_HANDLE_VALUE) Abort();
    DWORD access = 0;
    // The low two bits choose access; the value 3, which has no flag, is treated as read-write.
    switch (openFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    }
    DWORD share = 0;
    // Bits 0x70 choose sharing; shareExclusive (0x10) and shareCompat (0) both fall to the default
    // and share nothing.
    switch (openFlags & 0x70) {
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    case shareDenyNone:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    default:
        share = 0;
        break; // compatibility mode is exclusive, as on the device
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone replaces the file (CREATE_ALWAYS); with modeNoTruncate it opens or creates
    // and keeps the content (OPEN_ALWAYS); without modeCreate the file must already exist.
    if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE h = CreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The code is read first, before anything else can change the thread's last error.
        LONG code = static_cast<LONG>(GetLastError());
        if (error) {
            error->m_cause = CFileException::OsErrorToException(code);
            error->m_lOsError = code;
            error->m_strFileName = path ? CString(path) : CString();
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    // Baseline for the destructor's unwinding check.
    m_uncaughtAtOpen = std::uncaught_exceptions();
    auto object = Object(h);
    // The stored name is the path as the object resolved it, falling back to the path as given;
    // GetFileName and thrown exceptions use it.
    m_strFileName = object ? CString(object->CePath()) : CString(path);
    return TRUE;
}

void CFile::ThrowLastError() const
{
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count)
{
    // A zero count returns without calling ReadFile.
    if (count == 0) return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) ThrowLastError();
    // A short count at the end of the file is returned as is.
    return read;
}

ULONGLONG CFile::ReadParts(const Part* parts, int count)
{
    ULONGLONG done = 0;
    // A subclass may read its own way (a buffer, a file in memory): its Read
    // decides. Only the file behind the handle is read in one call.
    auto object = typeid(*this) == typeid(CFile) ? Object(m_hFile) : nullptr;
    // The fallback stops at the first short part, since later parts would lie past the end; e.g.
    // two 10-byte parts with 15 bytes left return 15 after the second Read.
    if (!object) {
        for (int i = 0; i < count; ++i) {
            const UINT got = Read(parts[i].pBuffer, parts[i].nCount);
            done += got;
            if (got < parts[i].nCount) break;
        }
        return done;
    }
    // A negative count is treated as zero parts.
    std::vector<iovec> vector(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        vector[static_cast<std::size_t>(i)] = {parts[i].pBuffer, parts[i].nCount};
    std::size_t got = 0;
    // got is the total over all parts, not per part.
    if (!object->ReadParts(vector.data(), count, got)) ThrowLastError();
    return got;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) ThrowLastError();
    // A write that succeeds with fewer bytes than asked is reported as diskFull.
    if (written < count) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

void CFile::WriteParts(const WritePart* parts, int count)
{
    // A subclass may write its own way: its Write decides.
    auto object = typeid(*this) == typeid(CFile) ? Object(m_hFile) : nullptr;
    if (!object) {
        for (int i = 0; i < count; ++i)
            Write(parts[i].pBuffer, parts[i].nCount);
        return;
    }
    std::vector<iovec> vector(static_cast<std::size_t>(count > 0 ? count : 0));
    std::size_t size = 0;
    for (int i = 0; i < count; ++i) {
        vector[static_cast<std::size_t>(i)] = {const_cast<void*>(parts[i].pBuffer), parts[i].nCount};
        size += parts[i].nCount;
    }
    // The total is summed so that a call made only of empty parts returns without touching the
    // file, and so a short total write can be detected below.
    if (size == 0) return;
    std::size_t written = 0;
    if (!object->WriteParts(vector.data(), count, written)) ThrowLastError();
    if (written < size) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    auto object = Object(m_hFile);
    std::uint64_t position = 0;
    // Seek, length and position need the FileObject; a handle without one throws invalidFile with
    // ERROR_INVALID_HANDLE.
    if (!object) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (!object->Seek(offset, from, position))
        AfxThrowFileException(CFileException::badSeek, static_cast<LONG>(GetLastError()), m_strFileName);
    return position;
}

ULONGLONG CFile::GetLength() const
{
    auto object = Object(m_hFile);
    std::uint64_t size = 0;
    if (!object) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (!object->Size(size)) ThrowLastError();
    return size;
}

void CFile::SetLength(ULONGLONG length)
{
    auto object = Object(m_hFile);
    if (!object) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (!object->Resize(length)) ThrowLastError();
}

ULONGLONG CFile::GetPosition() const
{
    auto object = Object(m_hFile);
    if (!object) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    return object->Position();
}

void CFile::Flush()
{
    // Flushing a closed object does nothing.
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    if (!FlushFileBuffers(m_hFile)) ThrowLastError();
}

void CFile::Close()
{
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    HANDLE h = m_hFile;
    // Detach comes before the close, so if the close throws the object is already closed and the
    // destructor will not close it again.
    Detach();
    if (!platform::files::CloseFileHandle(h)) ThrowLastError();
}

void CFile::Abort()
{
    if (m_hFile == INVALID_HANDLE_VALUE) return;
    HANDLE h = m_hFile;
    Detach();
    // AbortFileHandle returns no result, so Abort has nothing to throw for.
    platform::files::AbortFileHandle(h);
}

void CFile::Detach()
{
    m_hFile = INVALID_HANDLE_VALUE;
    m_bCloseOnDelete = FALSE;
}

BOOL CFile::GetStatus(CFileStatus& status) const
{
    auto object = Object(m_hFile);
    // A handle without a file object, or unreadable times or size, give FALSE rather than an
    // exception.
    if (!object) return FALSE;
    FILETIME created{}, accessed{}, written{};
    std::uint64_t size = 0;
    if (!object->Times(&created, &accessed, &written) || !object->Size(size)) return FALSE;
    status.m_ctime = TimeFrom(created);
    status.m_atime = TimeFrom(accessed);
    status.m_mtime = TimeFrom(written);
    status.m_size = size;
    // Attributes come from a fresh lookup by path, cut to the low byte that CFileStatus keeps.
    status.m_attribute = static_cast<BYTE>(GetFileAttributes(object->CePath().c_str()) & 0xFF);
    std::u16string_view name(object->CePath());
    // The name is cut to MAX_PATH-1 characters so the terminator still fits.
    std::size_t n = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
    name.copy(status.m_szFullName, n);
    status.m_szFullName[n] = 0;
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR path, CFileStatus& status)
{
    // Wildcards are refused, since FindFirstFile would otherwise report some other matching entry.
    if (!path || std::u16string_view(path).find_first_of(u"*?") != std::u16string_view::npos) return FALSE;
    WIN32_FIND_DATA data{};
    HANDLE find = FindFirstFile(path, &data);
    if (find == INVALID_HANDLE_VALUE) return FALSE;
    // Only the first match is needed, so the search handle is closed at once.
    FindClose(find);
    status.m_ctime = TimeFrom(data.ftCreationTime);
    status.m_atime = TimeFrom(data.ftLastAccessTime);
    status.m_mtime = TimeFrom(data.ftLastWriteTime);
    status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.m_attribute = static_cast<BYTE>(data.dwFileAttributes & 0xFF);
    // The full name: the folder as given, the last name as stored.
    std::u16string full(path);
    auto cut = full.find_last_of(u"\\/");
    // The folder part is kept as the caller wrote it and the leaf is replaced by the stored name,
    // e.g. "\\Data\\LOG.txt" found as "log.txt" gives "\\Data\\log.txt"; a bare name gets the root
    // "\\".
    full = (cut == std::u16string::npos ? std::u16string(u"\\") : full.substr(0, cut + 1)) + data.cFileName;
    // A relative folder gets a leading backslash so the result reads as a full CE path.
    if (full.empty() || (full[0] != u'\\' && full[0] != u'/')) full.insert(full.begin(), u'\\');
    std::size_t n = full.size() < MAX_PATH - 1 ? full.size() : MAX_PATH - 1;
    full.copy(status.m_szFullName, n);
    status.m_szFullName[n] = 0;
    return TRUE;
}

CString CFile::GetFileName() const
{
    // The text after the last backslash of the stored name, or the whole name when it has none.
    int cut = m_strFileName.ReverseFind(u'\\');
    return cut < 0 ? m_strFileName : m_strFileName.Mid(cut + 1);
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName)
{
    // The error carries the old name.
    if (!MoveFile(oldName, newName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

void CFile::Remove(LPCTSTR path)
{
    if (!DeleteFile(path)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
}
