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

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "platform/base/Exceptions.h"
#include "platform/base/Win32Types.h"
#include "platform/files/File.h"

class CArchive
{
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
    // Loading: the parts filled in order as Read would fill them one after the
    // other, the buffered bytes first and the rest in one read of the file;
    // returns the bytes read in all (fewer only at the end of the file).
    ULONGLONG ReadParts(const CFile::Part* parts, int count);
    void Write(const void* buffer, UINT count);
    // Storing: the buffered bytes, then the parts, written to the file at once in
    // one write: the file then holds what Write of each part and Flush would have
    // put there, and the buffer is empty. The parts need not outlive the call.
    void WriteParts(const CFile::WritePart* parts, int count);
    // Storing: writes the buffer to the file. Loading: gives back to the file the
    // bytes read ahead and not used.
    void Flush();
    // Where in the file the next value is read from or written to, counting the
    // bytes the buffer holds; the buffer and the file are left as they are.
    ULONGLONG GetPosition() const;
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

    CArchive& operator>>(BYTE& v) { return Take(v); }
    CArchive& operator>>(WORD& v) { return Take(v); }
    CArchive& operator>>(SHORT& v) { return Take(v); }
    CArchive& operator>>(int& v) { return Take(v); }
    CArchive& operator>>(DWORD& v) { return Take(v); }
    CArchive& operator>>(float& v) { return Take(v); }
    CArchive& operator>>(double& v) { return Take(v); }

private:
    CArchive& Put(const void* p, UINT n);
    CArchive& PutLe(ULONGLONG v, int bytes);
    ULONGLONG GetLe(int bytes);
    // A value whose bytes are all in the buffer is copied out here, without a
    // call; the rest (a value across a refill, the end of the file, a storing
    // archive) takes the checked way.
    template <class T> CArchive& Take(T& v)
    {
        if constexpr (std::endian::native == std::endian::little) {
            if (m_max >= m_cur + sizeof v) { // never true while storing: m_max stays 0
                std::memcpy(&v, m_buffer + m_cur, sizeof v);
                m_cur += sizeof v;
                return *this;
            }
        }
        const ULONGLONG bits = GetLe(sizeof v);
        if constexpr (sizeof v == 8) {
            std::memcpy(&v, &bits, 8);
        } else {
            using Bits = std::conditional_t<sizeof v == 4, std::uint32_t,
                                            std::conditional_t<sizeof v == 2, std::uint16_t, std::uint8_t>>;
            const auto narrow = static_cast<Bits>(bits);
            std::memcpy(&v, &narrow, sizeof v);
        }
        return *this;
    }
    UINT Fill();
    UINT ReadAheadSize() const;
    [[noreturn]] void Throw(int cause) const;

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_size;
    std::unique_ptr<BYTE[]> m_owned;
    BYTE* m_buffer;
    UINT m_cur = 0;   // next byte to read or write
    UINT m_max = 0;   // loading: bytes in the buffer
    UINT m_readAhead; // loading: bytes the next refill reads at most
    int m_uncaughtAtStart;
};
