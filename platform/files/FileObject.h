// An open file behind a HANDLE: a host descriptor with its own position, the
// share lock of the handle, and for a create-and-truncate open the atomic
// replacement that becomes the file on close.
//
// Lifecycle: made by CreateFile, registered in the handle table; Close (or the
// last CloseHandle) commits or discards the replacement and drops the share lock.
// All members are safe to call from several threads; each call holds the object's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <sys/uio.h>

#include "platform/base/KernelObject.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/CreationTime.h"
#include "platform/files/ShareLock.h"

namespace platform::files
{

class FileObject : public KernelObject
{
public:
    struct Setup {
        std::u16string cePath;
        std::string hostPath;
        int root = -1;
        DWORD access = 0;
        bool append = false; // every write goes to the end (CRT "a")
    };
    // Takes over `fd` (a plain open) or `atomic` (a replacement) and `share`.
    FileObject(Setup setup, int fd, std::unique_ptr<AtomicFile> atomic, std::unique_ptr<ShareLock> share);
    ~FileObject() override;

    BOOL Read(void* buffer, DWORD toRead, DWORD* read) override;
    BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override;
    void OnClose() override;

    // Fills the parts in order from the position in as few system calls as the
    // host allows (at most IOV_MAX parts each) and moves the position behind
    // them; `got` is short only at the end of the file. The parts are used up.
    bool ReadParts(iovec* parts, int count, std::size_t& got);
    // Writes the parts in order at the position in as few system calls as the
    // host allows and moves the position behind them, as one Write per part
    // would; `written` counts what reached the file. The parts are used up.
    bool WriteParts(iovec* parts, int count, std::size_t& written);

    // Positioned I/O for the CRT streams, which keep their own position.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t& got);
    bool WriteAt(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& written);

    bool Seek(std::int64_t distance, DWORD method, std::uint64_t& position);
    std::uint64_t Position();
    bool Size(std::uint64_t& size);
    // Cuts or extends the file (zeros) to `size`; the position stays.
    bool Resize(std::uint64_t size);
    bool SetEndAtPosition();
    bool Flush();
    bool Times(FILETIME* creation, FILETIME* access, FILETIME* write);

    // Commits an atomic replacement (FALSE with the last error when that fails);
    // idempotent. Abort discards it.
    bool Close();
    void Abort();

    const std::u16string& CePath() const { return m_setup.cePath; }
    bool CanRead() const;
    bool CanWrite() const;

private:
    bool WriteLocked(std::uint64_t offset, const void* buffer, std::size_t size, std::size_t& written);
    bool WritePartsLocked(std::uint64_t offset, iovec* parts, int count, std::size_t& written);
    bool CloseLocked(bool commit);
    bool Fail(DWORD code);

    std::mutex m_lock;
    Setup m_setup;
    int m_fd = -1;
    std::unique_ptr<AtomicFile> m_atomic;
    std::unique_ptr<ShareLock> m_share;
    std::uint64_t m_position = 0;
    std::uint64_t m_released = 0; // size of the file an atomic replacement will free
    bool m_written = false;
    bool m_failed = false;
    bool m_closed = false;
};

} // namespace platform::files
