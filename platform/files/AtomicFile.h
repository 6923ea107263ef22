// Atomic replace of a whole file: the new content goes into a temporary sibling
// (".~r8.<pid>.<n>" in the same folder, never listed: base/WrittenAside.h), and only a successful
// Commit makes it the file: fsync the temporary, rename it over the target, fsync
// the folder. An exception, an Abort or the death of the process leaves the old
// file as it was; the temporary of a dead writer is swept away by the next
// writer in that folder (one whose process is gone and whose lock is free).
//
// The replacement keeps the target's CE creation time and its permission bits;
// credential-bearing files are made owner-only (0600).
//
// One writer object per open handle; not shared between threads without a lock.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/CString.h"
#include "platform/base/Win32Types.h"

namespace platform::files
{

class AtomicFile
{
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts a replacement of `hostTarget` (which may not exist yet). FALSE with
    // the last error set.
    bool Begin(const std::string& hostTarget, bool ownerOnly);
    // Descriptor of the temporary, open for reading and writing.
    int Fd() const { return m_fd; }
    bool Active() const { return m_fd >= 0; }
    // FALSE with the last error set; the temporary is gone either way.
    bool Commit();
    void Discard();

private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
};

// Removes temporaries left in `hostDir` by writers that died.
void SweepStaleTemporaries(const std::string& hostDir);

// Makes the entries of `hostDir` (new files, renames, new folders) survive a power cut.
void SyncFolder(const std::string& hostDir);

} // namespace platform::files

// Replaces the whole content of a file in one step (the INI rewrites, the
// parameter block): a power loss never leaves it truncated. The CE creation time
// is kept; with ownerOnly the file ends up readable and writable by its owner only.
// FALSE with the last error set (2/3 for a missing folder, 5 for a read-only
// medium, 32 when another handle denies writing, 112 for a full medium).
BOOL ReplaceFileContents(LPCTSTR path, std::string_view bytes, bool ownerOnly = false);
