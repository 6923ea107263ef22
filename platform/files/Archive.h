// CArchive: buffered, little-endian serialisation over a CFile.
//
// Only what the system writes reaches the file: values as raw little-endian
// bytes (BYTE, WORD, SHORT 1/2/2 bytes, int/LONG/DWORD 4, float 4 IEEE, double
// 8), no class tags, schemas or counts. The buffer size is the caller's (4096
// and 8 MiB are in use); stored bytes reach the file when the buffer fills, on
// Flush and on Close, and not before. Loading: Read returns a short count at the
// end of the file without throwing; operator>> past the end throws
// CArchiveException* with endOfFile.
//
// Lifecycle: the archive does not own the file. Close flushes and detaches; the
// destructor closes a storing archive that was not closed unless an exception is
// unwinding (then it aborts, dropping the buffer). One thread per archive.
#pragma once

#include <memory>

#include "platform/base/Exceptions.h"
#include "platform/base/Win32Types.h"
#include "platform/files/File.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Loading: as many bytes as there are, up to count.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Storing: writes the buffer to the file. Loading: gives back to the file the
    // bytes read ahead and not used.
    void Flush();
    void Close();
    void Abort();

    CArchive& operator<<(BYTE v) { return Put(&v, 1); }
    CArchive& operator<<(WORD v) { return PutLe(v, 2); }
    CArchive& operator<<(SHORT v) { return PutLe(static_cast<WORD>(v), 2); }
    CArchive& operator<<(int v) { return PutLe(static_cast<DWORD>(v), 4); }
    CArchive& operator<<(DWORD v) { return PutLe(v, 4); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);

    // Kinds whose width differs from the device's or is unclear: refused, so that
    // no record silently changes size (a host long is 8 bytes).
    CArchive& operator<<(char) = delete;
    CArchive& operator<<(bool) = delete;
    CArchive& operator<<(long) = delete;
    CArchive& operator<<(unsigned long) = delete;
    CArchive& operator>>(long&) = delete;
    CArchive& operator>>(unsigned long&) = delete;

    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(SHORT& v);
    CArchive& operator>>(int& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);

private:
    CArchive& Put(const void* p, UINT n);
    CArchive& PutLe(ULONGLONG v, int bytes);
    ULONGLONG GetLe(int bytes);
    UINT Fill();
    [[noreturn]] void Throw(int cause) const;

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_size;
    std::unique_ptr<BYTE[]> m_owned;
    BYTE* m_buffer;
    UINT m_cur = 0;  // next byte to read or write
    UINT m_max = 0;  // loading: bytes in the buffer
    int m_uncaughtAtStart;
};
