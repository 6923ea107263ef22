// The framework's exceptions, thrown as pointers and released by the catcher:
//
//     try { file.Open(...); ar >> n; }
//     catch (CArchiveException* e) { ...; e->Delete(); }
//
// An exception made with `new` (the AfxThrow* helpers, `throw new CUserException`)
// is freed by Delete(). An exception object on the stack (`CFileException e;` given
// to CFile::Open) is never freed by Delete(), nor is the memory exception, which is
// one preallocated object because nothing can be allocated when memory is exhausted.
#pragma once

#include <new>

#include "platform/base/CString.h"
#include "platform/base/Object.h"

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL autoDelete = TRUE);
    ~CException() override = default;

    // Marks the object being made as a heap object, so Delete() knows it may free it.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    // Frees a heap exception; does nothing for the shared memory exception or a
    // stack object.
    void Delete();

    // Copies the message, cut to maxError - 1 units and terminated. FALSE when the
    // exception has no message.
    virtual BOOL GetErrorMessage(LPTSTR error, UINT maxError, UINT* helpContext = nullptr) const;
    // The whole message.
    virtual CString GetMessageText() const { return CString(); }

    BOOL m_bAutoDelete;

protected:
    static BOOL CopyMessage(const CString& text, LPTSTR error, UINT maxError);
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
        generic = genericException,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);

    // The cause for a Win32 error code (ERROR_FILE_NOT_FOUND -> fileNotFound ...).
    static int OsErrorToException(LONG osError);
    [[noreturn]] static void ThrowOsError(LONG osError, LPCTSTR fileName = nullptr);

    CString GetMessageText() const override;

    int m_cause;
    LONG m_lOsError; // the Win32 code, -1 when none
    CString m_strFileName;
};

class CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
        bufferFull,
        generic = genericException,
    };

    explicit CArchiveException(int cause = none, LPCTSTR fileName = nullptr);
    CString GetMessageText() const override;

    int m_cause;
    CString m_strFileName;
};

class CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
    CString GetMessageText() const override;
};

class CInvalidArgException : public CException
{
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CString GetMessageText() const override;
};

// Thrown by dialog data exchange after it has told the operator what is wrong.
class CUserException : public CException
{
    DECLARE_DYNAMIC(CUserException)
};

[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCTSTR fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR fileName = nullptr);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();

// Memory exhaustion reaches a catch site either as the framework's CMemoryException*
// (containers, AfxThrowMemoryException) or as std::bad_alloc (a plain `new`). One
// handler for both:
//
//     try { p = new CBigBlock; }
//     CATCH_OUT_OF_MEMORY({ AfxMessageBox(...); return FALSE; })
//
// The framework exception is released before the handler runs.
#define CATCH_OUT_OF_MEMORY(...)                                                                                       \
    catch (CMemoryException * r8MemoryException)                                                                       \
    {                                                                                                                  \
        r8MemoryException->Delete();                                                                                   \
        __VA_ARGS__                                                                                                    \
    }                                                                                                                  \
    catch (const std::bad_alloc&)                                                                                      \
    {                                                                                                                  \
        __VA_ARGS__                                                                                                    \
    }
