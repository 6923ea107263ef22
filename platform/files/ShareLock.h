// Share modes between all handles of all processes of one device image.
//
// The image's open files are listed in a table shared by its processes
// (".platform/locks/share.table", mapped by each): one entry per file, holder
// process and mode, saying what the holder does (reads, writes) and denies, with
// the number of its handles in that mode. A process-shared robust mutex guards
// the table, so a check and the grant that follows it never interleave with
// another open, and opening or closing costs no system call. An entry names its
// process by pid and kernel start time: entries of a process that ended without
// closing are dropped by the first open or deletion they would stand in the way
// of, so a crashed holder never blocks anyone. Within one process each handle
// counts on its own, so the same rules hold between two handles of one program.
//
// Deletions and renames take a ShareGuard: an entry that no open of the file
// passes (openers wait until it goes), taken only while no other guard holds the
// file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Win32Types.h"

namespace platform::files
{

class ShareLock
{
public:
    ShareLock() = default;
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;

    // `access` holds GENERIC_READ / GENERIC_WRITE, `share` FILE_SHARE_READ /
    // FILE_SHARE_WRITE. FALSE with ERROR_SHARING_VIOLATION on a conflict
    // (ERROR_ACCESS_DENIED without an image, ERROR_TOO_MANY_OPEN_FILES when the
    // table has no room near the file's place).
    bool Acquire(const std::string& key, DWORD access, DWORD share);
    void Release();
    bool Held() const { return m_table != nullptr; }

    struct Table;

private:
    std::shared_ptr<Table> m_table;
    std::uint64_t m_key = 0;
    std::uint32_t m_check = 0;
    std::uint16_t m_bits = 0;
};

// Holds one file's guard so that nobody opens it meanwhile: used to delete or
// rename a file only when no handle of any process has it open.
class ShareGuard
{
public:
    explicit ShareGuard(const std::string& key);
    ~ShareGuard();
    ShareGuard(const ShareGuard&) = delete;
    ShareGuard& operator=(const ShareGuard&) = delete;

    bool AnyOpen() const { return m_anyOpen; }
    // Why the file may not be deleted or renamed now: 0 when the guard is held and
    // nobody has the file open, else ERROR_SHARING_VIOLATION (open somewhere),
    // ERROR_TOO_MANY_OPEN_FILES (no room in the table near the file's place) or
    // ERROR_ACCESS_DENIED (no table).
    DWORD Refusal() const { return m_refusal; }

private:
    std::shared_ptr<ShareLock::Table> m_table;
    std::uint64_t m_key = 0;
    std::uint32_t m_check = 0;
    bool m_held = false;
    bool m_anyOpen = true;
    DWORD m_refusal = ERROR_ACCESS_DENIED;
};

// Whether any handle of any process holds the file open (no guard taken).
bool IsOpenAnywhere(const std::string& key);

// Whether the image's table can be had now; without it no file opens.
bool ShareTableUsable();

} // namespace platform::files
