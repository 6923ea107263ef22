#include "platform/files/Archive.h"

#include <cstring>
#include <exception>
#include <vector>

namespace
{

// Smaller buffers would only make every value a call on the file.
constexpr UINT kMinimumBuffer = 16;

// A loading archive reads ahead at most this much, whatever its buffer: the
// bytes are still in the cache when the values are taken out, and a large
// buffer costs memory only as far as this. (Reading a whole component into an
// 8 MiB buffer first made every load a third slower.)
constexpr UINT kArchiveReadAhead = 64 * 1024;
// The first read-ahead of a loading archive, doubled at each refill up to the
// full one: a reader that takes the rest of a file in large blocks (straight
// from the file) then finds little in the buffer that has to be copied again.
constexpr UINT kFirstReadAhead = 4 * 1024;

} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_pFile(file), m_nMode(mode),
      m_size(bufferSize < static_cast<int>(kMinimumBuffer) ? kMinimumBuffer : static_cast<UINT>(bufferSize)),
      m_buffer(static_cast<BYTE*>(buffer)), m_readAhead(kFirstReadAhead), m_uncaughtAtStart(std::uncaught_exceptions())
{
    if (!m_buffer) {
        // Not touched until used: an 8 MiB buffer costs only what is written into it.
        m_owned.reset(new BYTE[m_size]);
        m_buffer = m_owned.get();
    }
}

CArchive::~CArchive()
{
    if (!m_pFile) return;
    if ((m_nMode & bNoFlushOnDelete) || std::uncaught_exceptions() > m_uncaughtAtStart) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
    }
}

void CArchive::Throw(int cause) const
{
    AfxThrowArchiveException(cause, m_pFile ? static_cast<LPCTSTR>(m_pFile->GetFilePath()) : nullptr);
}

UINT CArchive::ReadAheadSize() const
{
    return m_size < m_readAhead ? m_size : m_readAhead;
}

UINT CArchive::Fill()
{
    // Keep what is unread at the front, then read up to one read-ahead more.
    UINT left = m_max - m_cur;
    if (left && m_cur) std::memmove(m_buffer, m_buffer + m_cur, left);
    m_cur = 0;
    m_max = left;
    UINT room = m_size - left;
    if (room > ReadAheadSize()) room = ReadAheadSize();
    if (m_pFile) m_max += m_pFile->Read(m_buffer + left, room);
    if (m_readAhead < kArchiveReadAhead) m_readAhead *= 2;
    return m_max;
}

UINT CArchive::Read(void* buffer, UINT count)
{
    if (!IsLoading()) Throw(CArchiveException::writeOnly);
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_cur == m_max) {
            // What is left of a request as large as a read-ahead goes from the
            // file straight into the destination: copying it through the buffer
            // would only move every byte twice. The file then stands just behind
            // it with nothing buffered, as if it had been read value by value.
            if (count - done >= ReadAheadSize()) {
                done += m_pFile ? m_pFile->Read(out + done, count - done) : 0;
                break;
            }
            if (Fill() == 0) break;
        }
        UINT n = m_max - m_cur;
        if (n > count - done) n = count - done;
        std::memcpy(out + done, m_buffer + m_cur, n);
        m_cur += n;
        done += n;
    }
    return done;
}

ULONGLONG CArchive::ReadParts(const CFile::Part* parts, int count)
{
    if (!IsLoading()) Throw(CArchiveException::writeOnly);
    ULONGLONG done = 0;
    int i = 0;
    UINT front = 0; // bytes of parts[i] the buffer held
    // What the buffer holds goes first.
    while (i < count && m_cur < m_max) {
        const UINT n = m_max - m_cur < parts[i].nCount ? m_max - m_cur : parts[i].nCount;
        std::memcpy(parts[i].pBuffer, m_buffer + m_cur, n);
        m_cur += n;
        done += n;
        if (n < parts[i].nCount) {
            front = n;
            break;
        }
        ++i;
    }
    if (i == count) return done;
    // The buffer is empty and the file stands just behind the bytes taken: the
    // rest in one read, a part the buffer held the front of included.
    m_cur = m_max = 0;
    if (!m_pFile) return done;
    if (front == 0) return done + m_pFile->ReadParts(parts + i, count - i);
    std::vector<CFile::Part> rest(parts + i, parts + count);
    rest[0].pBuffer = static_cast<BYTE*>(rest[0].pBuffer) + front;
    rest[0].nCount -= front;
    return done + m_pFile->ReadParts(rest.data(), static_cast<int>(rest.size()));
}

void CArchive::Write(const void* buffer, UINT count)
{
    Put(buffer, count);
}

void CArchive::WriteParts(const CFile::WritePart* parts, int count)
{
    if (IsLoading()) Throw(CArchiveException::readOnly);
    std::vector<CFile::WritePart> all;
    all.reserve(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
    if (m_cur) all.push_back({m_buffer, m_cur});
    all.insert(all.end(), parts, parts + (count > 0 ? count : 0));
    if (all.empty()) return;
    m_pFile->WriteParts(all.data(), static_cast<int>(all.size()));
    m_cur = 0;
}

CArchive& CArchive::Put(const void* p, UINT n)
{
    if (IsLoading()) Throw(CArchiveException::readOnly);
    const auto* in = static_cast<const BYTE*>(p);
    while (n > 0) {
        if (m_cur == m_size) {
            m_pFile->Write(m_buffer, m_size);
            m_cur = 0;
        }
        UINT k = m_size - m_cur < n ? m_size - m_cur : n;
        std::memcpy(m_buffer + m_cur, in, k);
        m_cur += k;
        in += k;
        n -= k;
    }
    // A full buffer goes out at once, so the file holds everything that filled one.
    if (m_cur == m_size) {
        m_pFile->Write(m_buffer, m_size);
        m_cur = 0;
    }
    return *this;
}

CArchive& CArchive::PutLe(ULONGLONG v, int bytes)
{
    BYTE b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<BYTE>(v >> (8 * i));
    return Put(b, static_cast<UINT>(bytes));
}

ULONGLONG CArchive::GetLe(int bytes)
{
    if (!IsLoading()) Throw(CArchiveException::writeOnly);
    if (m_max - m_cur < static_cast<UINT>(bytes) && Fill() < static_cast<UINT>(bytes))
        Throw(CArchiveException::endOfFile);
    ULONGLONG v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<ULONGLONG>(m_buffer[m_cur + i]) << (8 * i);
    m_cur += static_cast<UINT>(bytes);
    return v;
}

CArchive& CArchive::operator<<(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return PutLe(bits, 4);
}

CArchive& CArchive::operator<<(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return PutLe(bits, 8);
}

void CArchive::Flush()
{
    if (!m_pFile) return;
    if (IsStoring()) {
        if (m_cur) m_pFile->Write(m_buffer, m_cur);
        m_cur = 0;
    } else {
        if (m_max > m_cur) m_pFile->Seek(-static_cast<LONGLONG>(m_max - m_cur), CFile::current);
        m_cur = m_max = 0;
    }
}

ULONGLONG CArchive::GetPosition() const
{
    if (!m_pFile) return 0;
    const ULONGLONG file = m_pFile->GetPosition();
    return IsLoading() ? file - (m_max - m_cur) : file + m_cur;
}

void CArchive::Close()
{
    if (!m_pFile) return;
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_pFile = nullptr;
    m_cur = m_max = 0;
}
