// Share modes between all handles of all processes of one device image.
//
// Each open handle holds an open-file-description lock file in
// ".platform/locks/share/" named after the file (its host path relative to the
// image), with shared byte locks saying what it does and what it denies:
// byte 0 is open at all, 1 reads, 2 denies writing, 3 writes, 4 denies reading.
// A new open checks the bytes that conflict with it while holding the file's
// guard (flock on the same lock file), so checks and grants never interleave.
// The kernel drops the locks of a process that dies, so a crashed holder never
// blocks anyone. Within one process each handle has its own description, so the
// same rules hold between two handles of one program.
//
// A handle leaves by closing its description. The lock file stays for the file's
// next handle (making and removing it at every open cost more than the open) and
// is removed by a ShareGuard, which deletions and renames of the file take, when
// nobody holds it; openers re-check that the lock file they locked is still the
// one in the folder.
#pragma once

#include <string>

#include "platform/base/Win32Types.h"

namespace platform::files {

class ShareLock {
public:
    ShareLock() = default;
    ~ShareLock();
    ShareLock(const ShareLock&) = delete;
    ShareLock& operator=(const ShareLock&) = delete;

    // `access` holds GENERIC_READ / GENERIC_WRITE, `share` FILE_SHARE_READ /
    // FILE_SHARE_WRITE. FALSE with ERROR_SHARING_VIOLATION on a conflict.
    bool Acquire(const std::string& key, DWORD access, DWORD share);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

// Holds one file's guard so that nobody opens it meanwhile: used to delete or
// rename a file only when no handle of any process has it open.
class ShareGuard {
public:
    explicit ShareGuard(const std::string& key);
    ~ShareGuard();
    ShareGuard(const ShareGuard&) = delete;
    ShareGuard& operator=(const ShareGuard&) = delete;

    bool AnyOpen() const;

private:
    int m_fd = -1;
    std::string m_path;
};

// Whether any handle of any process holds the file open (no guard taken).
bool IsOpenAnywhere(const std::string& key);

}  // namespace platform::files
