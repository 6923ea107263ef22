/*
 * Implements the open file behind a HANDLE: a host descriptor with a position kept by the object,
 * positioned reads and writes, a quota check before a file grows, and the close that commits or
 * discards an atomic replacement and releases the share lock. Every public method takes m_lock,
 * and the *Locked helpers expect it to be held already. Writes go from Write, WriteAt or
 * WriteParts, which choose the offset (the current end of the file for append), into
 * WritePartsLocked, which limits them to the room on the medium and sets m_written and m_failed.
 * CloseLocked reads those two flags to decide between stamping and committing, or discarding.
 */
#include "platform/files/FileObject.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/files/ErrnoMap.h"
#include "platform/files/FileApi.h"
#include "platform/files/StorageMedia.h"

namespace platform::files
{

// The initializers run in declaration order, so atomic->Fd() is read before the pointer moves into
// m_atomic; a plain open keeps the given fd.
FileObject::FileObject(Setup setup, int fd, std::unique_ptr<AtomicFile> atomic, std::unique_ptr<ShareLock> share)
    : m_setup(std::move(setup)), m_fd(atomic ? atomic->Fd() : fd), m_atomic(std::move(atomic)),
      m_share(std::move(share))
{
    // m_released is the size of the file that this replacement will take the place of; if stat
    // fails (nothing there yet), it stays 0. It is passed to RoomFor each time this handle grows
    // the file.
    if (m_atomic) {
        struct stat st {
        };
        if (::stat(m_setup.hostPath.c_str(), &st) == 0) m_released = static_cast<std::uint64_t>(st.st_size);
    }
}

FileObject::~FileObject()
{
    // The lock is taken because CloseLocked expects to be called with it held.
    std::lock_guard<std::mutex> guard(m_lock);
    // Never committed by a destructor: only an explicit close makes new content the file.
    CloseLocked(false);
}

// Callers that return BOOL pass this on as FALSE, so every failure sets the last error in one
// place.
bool FileObject::Fail(DWORD code)
{
    SetLastError(code);
    return false;
}

bool FileObject::CanRead() const
{
    return m_setup.access & GENERIC_READ;
}

bool FileObject::CanWrite() const
{
    return m_setup.access & GENERIC_WRITE;
}

BOOL FileObject::Read(void* buffer, DWORD toRead, DWORD* read)
{
    // This is cleared before the lock, so every path that fails early reports 0 bytes.
    if (read) *read = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    if (!CanRead()) return Fail(ERROR_ACCESS_DENIED);
    std::size_t got = 0;
    auto* p = static_cast<char*>(buffer);
    while (got < toRead) {
        // pread at m_position + got leaves the host descriptor's offset alone. For example, toRead
        // 100 with 30 bytes left to the end gives got 30, then n == 0 ends the loop, and the call
        // returns TRUE with *read 30.
        ssize_t n = ::pread(m_fd, p + got, toRead - got, static_cast<off_t>(m_position + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // On an error the bytes already read still count: the position moves past them and the
            // caller learns their number.
            m_position += got;
            if (read) *read = static_cast<DWORD>(got);
            return Fail(ErrnoToWin32(errno, true));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    m_position += got;
    if (read) *read = static_cast<DWORD>(got);
    return TRUE;
}

bool FileObject::ReadParts(iovec* parts, int count, std::size_t& got)
{
    got = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    if (!CanRead()) return Fail(ERROR_ACCESS_DENIED);
    while (count > 0) {
        // Empty parts would end the loop below as if the file had ended.
        if (parts->iov_len == 0) {
            ++parts;
            --count;
            continue;
        }
        // Each call takes at most IOV_MAX parts; the loop carries on with the rest.
        const int slice = count < IOV_MAX ? count : IOV_MAX;
        ssize_t n = ::preadv(m_fd, parts, slice, static_cast<off_t>(m_position + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_position += got;
            return Fail(ErrnoToWin32(errno, true));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        // A short count (a signal, the end of the file, the slice's end): go on
        // behind the last byte read.
        auto left = static_cast<std::size_t>(n);
        // Drops the parts that were filled and moves into the part that was filled only in part.
        // With parts of 4, 4 and 4 and n = 6, the first part is dropped, leaving 2; the second
        // then starts 2 bytes further in, with a length of 2. The caller's array is changed in
        // place.
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (left > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    m_position += got;
    return true;
}

BOOL FileObject::Write(const void* buffer, DWORD toWrite, DWORD* written)
{
    if (written) *written = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    std::size_t done = 0;
    std::uint64_t offset = m_position;
    // In append mode the offset is the size at this write, taken from fstat, not the handle's
    // position.
    if (m_setup.append) {
        struct stat st {
        };
        ::fstat(m_fd, &st);
        offset = static_cast<std::uint64_t>(st.st_size);
    }
    bool ok = WriteLocked(offset, buffer, toWrite, done);
    // The position moves past what was written even when the write failed part way.
    m_position = offset + done;
    if (written) *written = static_cast<DWORD>(done);
    return ok;
}

// Positioned reads for the CRT streams: m_position is neither read nor moved.
bool FileObject::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    if (!CanRead()) return Fail(ERROR_ACCESS_DENIED);
    while (got < size) {
        ssize_t n = ::pread(m_fd, static_cast<char*>(buffer) + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(ErrnoToWin32(errno, true));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool FileObject::WriteAt(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& written)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    if (m_setup.append) {
        struct stat st {
        };
        ::fstat(m_fd, &st);
        offset = static_cast<std::uint64_t>(st.st_size);
    }
    // `written` is set to zero inside WritePartsLocked, so it is not cleared here.
    return WriteLocked(offset, buffer, size, written);
}

bool FileObject::WriteLocked(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& written)
{
    // iovec has a non-const base; a write only reads through it.
    iovec part{const_cast<void*>(buffer), size};
    return WritePartsLocked(offset, &part, 1, written);
}

// Expects m_lock to be held. It sets m_failed on any short write, and that flag later makes the
// close discard an atomic replacement.
bool FileObject::WritePartsLocked(std::uint64_t offset, iovec* parts, int count, std::size_t& written)
{
    written = 0;
    if (!CanWrite()) return Fail(ERROR_ACCESS_DENIED);
    if (!RootWritable(m_setup.root)) return Fail(ERROR_ACCESS_DENIED);
    std::size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += parts[i].iov_len;
    struct stat st {
    };
    ::fstat(m_fd, &st);
    auto current = static_cast<std::uint64_t>(st.st_size);
    std::size_t allowed = size;
    // Only bytes beyond the current end need room. For example, size 100, offset 90 and 50 bytes
    // give a growth of 40; with room 25, allowed is 50 - 15 = 35.
    if (offset + size > current) {
        std::uint64_t growth = offset + size - current;
        std::uint64_t room = RoomFor(m_setup.root, growth, m_atomic ? m_released : 0);
        if (room < growth) allowed = static_cast<std::size_t>(size - (growth - room));
    }
    // What does not fit is not offered to the host: the parts end where the room does.
    int used = 0;
    for (std::size_t through = 0; used < count && through < allowed; ++used) {
        // With parts of 20 and 30 and allowed 35, the second part is cut to 15 and used becomes 2;
        // any parts after that are never written.
        if (through + parts[used].iov_len > allowed) parts[used].iov_len = allowed - through;
        through += parts[used].iov_len;
    }
    int err = 0;
    while (written < allowed) {
        // Empty parts at the front would make the call below write nothing.
        while (used > 0 && parts->iov_len == 0) {
            ++parts;
            --used;
        }
        const int slice = used < IOV_MAX ? used : IOV_MAX;
        // A single part uses plain pwrite.
        ssize_t n = slice == 1 ? ::pwrite(m_fd, parts->iov_base, parts->iov_len, static_cast<off_t>(offset + written))
                               : ::pwritev(m_fd, parts, slice, static_cast<off_t>(offset + written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 bytes is treated as a full medium.
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
        // A short count: go on behind the last byte written.
        auto left = static_cast<std::size_t>(n);
        while (used > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --used;
        }
        if (left > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    if (written > 0) {
        // Any byte that reaches the file counts as a change, even when the write fails later, so
        // the close stamps the write time and the image's change count moves.
        m_written = true;
        NoteImageFileChange();
    }
    if (err || written < size) {
        m_failed = true;
        // When the room check cut the write short there is no errno, and the caller gets
        // ERROR_DISK_FULL.
        return Fail(err ? ErrnoToWin32(err, true) : ERROR_DISK_FULL);
    }
    return true;
}

bool FileObject::WriteParts(iovec* parts, int count, std::size_t& written)
{
    written = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    std::uint64_t offset = m_position;
    if (m_setup.append) {
        struct stat st {
        };
        ::fstat(m_fd, &st);
        offset = static_cast<std::uint64_t>(st.st_size);
    }
    bool ok = WritePartsLocked(offset, parts, count, written);
    m_position = offset + written;
    return ok;
}

bool FileObject::Seek(std::int64_t distance, DWORD method, std::uint64_t& position)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    std::int64_t base = 0;
    switch (method) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        base = static_cast<std::int64_t>(m_position);
        break;
    case FILE_END: {
        struct stat st {
        };
        if (::fstat(m_fd, &st) != 0) return Fail(ErrnoToWin32(errno, true));
        base = st.st_size;
        break;
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // The position may lie beyond the end of the file; only a negative position fails. For
    // example, a size of 10 with FILE_END and a distance of -4 gives 6.
    std::int64_t target = base + distance;
    if (target < 0) return Fail(ERROR_NEGATIVE_SEEK);
    m_position = static_cast<std::uint64_t>(target);
    position = m_position;
    return true;
}

std::uint64_t FileObject::Position()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_position;
}

bool FileObject::Size(std::uint64_t& size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    struct stat st {
    };
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    if (::fstat(m_fd, &st) != 0) return Fail(ErrnoToWin32(errno, true));
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool FileObject::Resize(std::uint64_t size)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    if (!CanWrite() || !RootWritable(m_setup.root)) return Fail(ERROR_ACCESS_DENIED);
    struct stat st {
    };
    ::fstat(m_fd, &st);
    auto current = static_cast<std::uint64_t>(st.st_size);
    // Only growth is checked against the quota; shrinking needs no room.
    if (size > current && RoomFor(m_setup.root, size - current, m_atomic ? m_released : 0) < size - current)
        return Fail(ERROR_DISK_FULL);
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) return Fail(ErrnoToWin32(errno, true));
    // Marks the handle as written, so the close stamps the write time.
    m_written = true;
    NoteImageFileChange();
    return true;
}

bool FileObject::SetEndAtPosition()
{
    // Position() takes the lock itself, and std::mutex cannot be locked twice by one thread, so
    // this method does not take the lock. The position is read and the file resized under two
    // separate holds of the lock.
    std::uint64_t at = Position();
    return Resize(at);
}

bool FileObject::Flush()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    if (::fsync(m_fd) != 0) return Fail(ErrnoToWin32(errno, true));
    return true;
}

bool FileObject::Times(FILETIME* creation, FILETIME* access, FILETIME* write)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_closed) return Fail(ERROR_INVALID_HANDLE);
    struct stat st {
    };
    if (::fstat(m_fd, &st) != 0) return Fail(ErrnoToWin32(errno, true));
    // The creation time comes from ReadCreation on the descriptor; access and write times come
    // from fstat, converted from Unix nanoseconds.
    if (creation) *creation = ToFILETIME(ReadCreation(m_fd).fileTime);
    if (access) *access = ToFILETIME(UnixNsToFileTime(st.st_atim.tv_sec * 1000000000LL + st.st_atim.tv_nsec));
    if (write) *write = ToFILETIME(UnixNsToFileTime(st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec));
    return true;
}

bool FileObject::CloseLocked(bool commit)
{
    // A second close does nothing and reports success; this is what makes Close idempotent and
    // keeps the destructor harmless after an explicit close.
    if (m_closed) return true;
    m_closed = true;
    bool ok = true;
    // The write time is stamped only on a commit after at least one write and no failed one.
    if (m_written && !m_failed && commit) StampWriteTime(m_fd);
    if (m_atomic) {
        // A replacement whose writes failed is dropped: the failure was already
        // reported to the writer, and the old file must stay whole.
        if (commit && !m_failed)
            ok = m_atomic->Commit();
        else
            m_atomic->Discard();
        m_atomic.reset();
    } else if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = -1;
    // The share lock is released last, after the replacement has been committed or discarded.
    if (m_share) m_share->Release();
    return ok;
}

bool FileObject::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return CloseLocked(true);
}

void FileObject::Abort()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CloseLocked(false);
}

// Commits like Close but discards the result, since OnClose returns nothing.
void FileObject::OnClose()
{
    std::lock_guard<std::mutex> guard(m_lock);
    CloseLocked(true);
}

} // namespace platform::files
