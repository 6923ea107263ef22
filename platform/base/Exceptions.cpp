#include "platform/base/Exceptions.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace
{

// Set by CException::operator new, taken by the constructor that runs right after it
// on the same thread.
thread_local bool t_nextIsHeap = false;

// Thrown when nothing can be allocated any more; never freed.
CMemoryException& SharedMemoryException()
{
    static CMemoryException* e = new CMemoryException(FALSE);
    return *e;
}

CString WithName(const char16_t* text, const CString& name)
{
    CString s(text);
    s.Replace(u"%1", name.IsEmpty() ? u"an unnamed file" : name.GetString());
    return s;
}

} // namespace

CException::CException(BOOL autoDelete)
{
    bool heap = t_nextIsHeap;
    t_nextIsHeap = false;
    m_bAutoDelete = (autoDelete && heap) ? TRUE : FALSE;
}

void* CException::operator new(std::size_t size)
{
    void* p = ::operator new(size);
    t_nextIsHeap = true;
    return p;
}

void CException::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

void CException::Delete()
{
    if (m_bAutoDelete > 0) delete this;
}

BOOL CException::CopyMessage(const CString& text, LPTSTR error, UINT maxError)
{
    if (!error || maxError == 0) return FALSE;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), maxError - 1);
    std::copy_n(text.GetString(), n, error);
    error[n] = 0;
    return !text.IsEmpty();
}

BOOL CException::GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    CString text = GetMessageText();
    if (text.IsEmpty()) {
        if (error && maxError > 0) error[0] = 0;
        return FALSE;
    }
    return CopyMessage(text, error, maxError);
}

CFileException::CFileException(int cause, LONG osError, LPCTSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

int CFileException::OsErrorToException(LONG osError)
{
    struct Map {
        LONG code;
        int cause;
    };
    static constexpr Map table[] = {
        {ERROR_SUCCESS, none},
        {ERROR_FILE_NOT_FOUND, fileNotFound},
        {ERROR_PATH_NOT_FOUND, badPath},
        {ERROR_TOO_MANY_OPEN_FILES, tooManyOpenFiles},
        {ERROR_ACCESS_DENIED, accessDenied},
        {ERROR_INVALID_HANDLE, invalidFile},
        {16, removeCurrentDir}, // ERROR_CURRENT_DIRECTORY
        {ERROR_NO_MORE_FILES, directoryFull},
        {ERROR_WRITE_PROTECT, accessDenied},
        {25, badSeek}, // ERROR_SEEK
        {ERROR_GEN_FAILURE, hardIO},
        {ERROR_SHARING_VIOLATION, sharingViolation},
        {ERROR_LOCK_VIOLATION, lockViolation},
        {ERROR_HANDLE_EOF, endOfFile},
        {ERROR_FILE_EXISTS, accessDenied},
        {ERROR_ALREADY_EXISTS, accessDenied},
        {ERROR_DISK_FULL, diskFull},
        {ERROR_INVALID_NAME, badPath},
        {ERROR_DIR_NOT_EMPTY, accessDenied},
    };
    for (const auto& m : table)
        if (m.code == osError) return m.cause;
    return genericException;
}

void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName)
{
    if (osError == 0) osError = ERROR_GEN_FAILURE;
    AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

CString CFileException::GetMessageText() const
{
    static constexpr const char16_t* texts[] = {
        u"No error occurred while accessing %1.",
        u"An error occurred while accessing %1.",
        u"%1 was not found.",
        u"%1 contains an invalid path.",
        u"%1 could not be opened because too many files are open.",
        u"Access to %1 was denied.",
        u"An invalid file handle was used with %1.",
        u"%1 could not be removed because it is the current folder.",
        u"%1 could not be created because the folder is full.",
        u"Seek failed on %1.",
        u"A hardware input/output error occurred while accessing %1.",
        u"A sharing violation occurred while accessing %1.",
        u"A locking violation occurred while accessing %1.",
        u"The disk is full while accessing %1.",
        u"An attempt was made to access %1 past its end.",
    };
    int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
    return WithName(texts[cause], m_strFileName);
}

CArchiveException::CArchiveException(int cause, LPCTSTR fileName) : m_cause(cause), m_strFileName(fileName) {}

CString CArchiveException::GetMessageText() const
{
    static constexpr const char16_t* texts[] = {
        u"No error occurred while reading or writing %1.",
        u"An error occurred while reading or writing %1.",
        u"Tried to write to %1 while it was open for reading.",
        u"An unexpected end of file was met while reading %1.",
        u"Tried to read from %1 while it was open for writing.",
        u"%1 has an invalid format.",
        u"%1 contains an unexpected object.",
        u"%1 contains an unexpected version of an object.",
        u"The archive buffer of %1 is full.",
    };
    int cause = (m_cause >= 0 && m_cause <= bufferFull) ? m_cause : genericException;
    return WithName(texts[cause], m_strFileName);
}

CString CMemoryException::GetMessageText() const
{
    return CString(u"Out of memory.");
}

CString CInvalidArgException::GetMessageText() const
{
    return CString(u"An invalid argument was met.");
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName)
{
    throw new CFileException(cause, osError, fileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR fileName)
{
    throw new CArchiveException(cause, fileName);
}

void AfxThrowMemoryException()
{
    throw &SharedMemoryException();
}

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}

void AfxThrowUserException()
{
    throw new CUserException;
}
