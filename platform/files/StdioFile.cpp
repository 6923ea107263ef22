/*
 * Layers a CRT stream from StreamOverHandle over the CFile handle, so reads, writes, seeks and
 * lines go through the stream. Open lets CFile open the handle without the type flags and then
 * wraps it. From then on the stream owns the handle, so Close and Abort detach it from CFile
 * before fclose. Stream failures become CFileException throws that carry the Win32 code the stream
 * recorded.
 */
#include "platform/files/StdioFile.h"

#include <exception>

#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/files/WideStdio.h"

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile() : m_pStream(nullptr) {}

CStdioFile::CStdioFile(LPCTSTR path, UINT openFlags) : m_pStream(nullptr)
{
    CFileException error;
    if (!Open(path, openFlags, &error)) CFileException::ThrowOsError(error.m_lOsError, path);
}

CStdioFile::~CStdioFile()
{
    if (!m_pStream) return;
    // More exceptions in flight than when the file was opened means the object is being destroyed
    // by unwinding, so the stream is aborted and nothing is committed, and Close cannot throw a
    // second exception.
    if (std::uncaught_exceptions() > m_uncaughtAtOpen) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

BOOL CStdioFile::Open(LPCTSTR path, UINT openFlags, CFileException* error)
{
    if (m_pStream) Abort();
    // CFile is given the flags without typeText and typeBinary; typeBinary alone decides below
    // whether the stream translates text, text being the default.
    if (!CFile::Open(path, openFlags & ~static_cast<UINT>(typeText | typeBinary), error)) return FALSE;
    m_pStream = platform::files::StreamOverHandle(m_hFile, !(openFlags & typeBinary), false);
    // When the wrap fails, CFile still holds the handle, which is aborted so nothing is committed;
    // the error fields are filled as a failed CFile::Open fills them.
    if (!m_pStream) {
        LONG code = static_cast<LONG>(GetLastError());
        CFile::Abort();
        if (error) {
            error->m_cause = CFileException::OsErrorToException(code);
            error->m_lOsError = code;
            error->m_strFileName = path;
        }
        return FALSE;
    }
    return TRUE;
}

void CStdioFile::ThrowStreamError() const
{
    DWORD code = platform::files::StreamLastError(m_pStream);
    // A stream that recorded no Win32 code is reported as ERROR_GEN_FAILURE, so the exception
    // never carries 0.
    CFileException::ThrowOsError(static_cast<LONG>(code ? code : ERROR_GEN_FAILURE), m_strFileName);
}

void CStdioFile::WriteString(LPCTSTR text)
{
    if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (fputws(text ? text : u"", m_pStream) != 0) ThrowStreamError();
}

LPTSTR CStdioFile::ReadString(LPTSTR buffer, UINT max)
{
    if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    char16_t* got = fgetws(buffer, static_cast<int>(max), m_pStream);
    if (!got && std::ferror(m_pStream)) ThrowStreamError();
    return got;
}

BOOL CStdioFile::ReadString(CString& text)
{
    if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    std::u16string line;
    char16_t chunk[129];
    bool any = false;
    // Each fgetws call returns at most 128 units, so a long line arrives in pieces and is joined
    // here until a piece ends in '\n'. Example: 300 units plus '\n' take three calls returning
    // 128, 128 and 45 units.
    while (fgetws(chunk, 129, m_pStream)) {
        any = true;
        line += chunk;
        if (!line.empty() && line.back() == u'\n') {
            line.pop_back();
            break;
        }
    }
    if (std::ferror(m_pStream)) ThrowStreamError();
    text = CString(std::move(line));
    // TRUE whenever any unit was read, so an empty line returns TRUE with empty text; FALSE only
    // at the end of the file with nothing read.
    return any ? TRUE : FALSE;
}

UINT CStdioFile::Read(void* buffer, UINT count)
{
    if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    std::size_t n = std::fread(buffer, 1, count, m_pStream);
    if (n < count && std::ferror(m_pStream)) ThrowStreamError();
    return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (std::fwrite(buffer, 1, count, m_pStream) != count) ThrowStreamError();
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (::fseeko(m_pStream, static_cast<off_t>(offset), whence) != 0)
        AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
    return static_cast<ULONGLONG>(::ftello(m_pStream));
}

ULONGLONG CStdioFile::GetPosition() const
{
    if (!m_pStream) AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    return static_cast<ULONGLONG>(::ftello(m_pStream));
}

void CStdioFile::Flush()
{
    if (m_pStream && std::fflush(m_pStream) != 0) ThrowStreamError();
}

void CStdioFile::Close()
{
    if (!m_pStream) return;
    FILE* stream = m_pStream;
    m_pStream = nullptr;
    // The handle leaves CFile before fclose, since fclose closes it through the stream's close
    // callback.
    Detach(); // the stream owns the handle
    if (std::fclose(stream) != 0) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CStdioFile::Abort()
{
    if (!m_pStream) {
        CFile::Abort();
        return;
    }
    FILE* stream = m_pStream;
    // The handle is saved before Detach so it can still be aborted.
    HANDLE h = m_hFile;
    m_pStream = nullptr;
    Detach();
    // Drop any replacement before the stream's close would commit it.
    platform::files::AbortFileHandle(h);
    std::fclose(stream);
}
