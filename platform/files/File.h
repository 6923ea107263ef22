// CFile: a binary file over a Win32 file handle, failures thrown as CFileException*.
//
// Open flags as the system passes them: modeRead 0, modeWrite 1, modeReadWrite 2;
// shareExclusive 0x10 (also for shareCompat 0), shareDenyWrite 0x20,
// shareDenyRead 0x30, shareDenyNone 0x40; modeCreate 0x1000, modeNoTruncate 0x2000.
// modeCreate without modeNoTruncate is an atomic replace: the new content becomes
// the file at Close; Abort, an exception leaving the scope of the object, or the
// death of the process keep the old file.
//
// Read returns a short count at the end of the file and never throws for it;
// so does ReadParts, which fills several buffers from consecutive bytes of the
// file. A subclass that overrides Read alone gets one Read per part.
// Write throws (diskFull, accessDenied ...); so does WriteParts, which writes
// several buffers one after the other (one Write per part in a subclass). Lifecycle: the destructor closes an
// open file; while an exception is unwinding it aborts instead, so a half-written
// replacement never becomes the file. One thread at a time per object.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/CTime.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Object.h"
#include "platform/base/Win32Types.h"

struct CFileStatus {
    CTime m_ctime; // the CE creation time
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    BYTE m_padding = 0;
    TCHAR m_szFullName[MAX_PATH] = {}; // the CE path
};

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static const HANDLE hFileNull;

    // One buffer of a ReadParts call.
    struct Part {
        void* pBuffer;
        UINT nCount;
    };
    // One buffer of a WriteParts call.
    struct WritePart {
        const void* pBuffer;
        UINT nCount;
    };

    CFile();
    explicit CFile(HANDLE file);
    // Throws CFileException* when the file cannot be opened.
    CFile(LPCTSTR path, UINT openFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with *error filled in (cause, Win32 code, file name) when given.
    virtual BOOL Open(LPCTSTR path, UINT openFlags, CFileException* error = nullptr);
    virtual UINT Read(void* buffer, UINT count);
    // Fills the parts in order from the bytes at the position, as one Read per
    // part would; returns the bytes read in all (fewer only at the end of the file).
    virtual ULONGLONG ReadParts(const Part* parts, int count);
    virtual void Write(const void* buffer, UINT count);
    // Writes the parts in order at the position, as one Write per part would,
    // the file behind the handle in one call.
    virtual void WriteParts(const WritePart* parts, int count);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG length);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    // Throws when the new content of a replacement could not be made the file.
    virtual void Close();
    // Closes without throwing, keeping the old content of a replacement.
    virtual void Abort();

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(LPCTSTR path, CFileStatus& status);
    virtual CString GetFilePath() const { return m_strFileName; }
    CString GetFileName() const;

    static void Rename(LPCTSTR oldName, LPCTSTR newName);
    static void Remove(LPCTSTR path);

    HANDLE m_hFile;

protected:
    // Throws the CFileException for the calling thread's last error.
    [[noreturn]] void ThrowLastError() const;
    // Releases the object's handle without committing anything.
    void Detach();

    BOOL m_bCloseOnDelete;
    CString m_strFileName;
    int m_uncaughtAtOpen = 0;
};
