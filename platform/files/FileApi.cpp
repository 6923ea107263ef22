/*
 * Implements the Win32 file calls over the host file system. Path calls first resolve the CE path
 * to a CeLocation (host path, entry, key, root, existence) with ResolveCePath. Calls that change
 * something check the root is writable and consult the share state through ShareLock or ShareGuard
 * before the host operation. Afterwards they drop the affected folder's cached listing with
 * ForgetFolder, so later lookups see the change. CreateFile builds a FileObject that holds the
 * descriptor, an AtomicFile for replacing dispositions, and the share lock, then registers it as a
 * handle that the handle calls look up again. Failures set the thread's last error, mostly through
 * ErrnoMap.
 */
#include "platform/files/FileApi.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/ErrorEntry.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/devices/DeviceNames.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/CePath.h"
#include "platform/files/CreationTime.h"
#include "platform/files/ErrnoMap.h"
#include "platform/files/FileObject.h"
#include "platform/files/FolderTree.h"
#include "platform/files/ShareLock.h"
#include "platform/files/StorageMedia.h"
#include "platform/text/Codepage.h"

using namespace platform::files;
using platform::EntryKind;
using platform::KeepRegular;
using platform::NoteInTheWay;
using platform::NoteLeftAlone;
using platform::OpenRegular;
using platform::RemoveRegular;

namespace
{

// Sets the last error and returns the failure value, so callers can fail in one line.
BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

HANDLE FailHandle(DWORD code)
{
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// A null string is passed on as an empty view rather than being constructed from null.
std::u16string_view View(LPCTSTR s)
{
    return s ? std::u16string_view(s) : std::u16string_view();
}

// The last component as written (for a rename that only changes case).
std::u16string GivenLeaf(std::u16string_view path)
{
    // Trailing separators are dropped first, so "\\a\\B\\" yields "B".
    while (!path.empty() && (path.back() == u'\\' || path.back() == u'/'))
        path.remove_suffix(1);
    auto cut = path.find_last_of(u"\\/");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

// Any file in a folder tree held open by a handle somewhere.
bool AnyOpenInside(const CeLocation& folder)
{
    bool open = false;
    WalkTree(folder.host, [&](const TreeItem& item) {
        // Only files count, each identified by the folder key joined to its relative path with
        // '/'.
        if (!item.isDirectory && IsOpenAnywhere(folder.key + "/" + item.relative)) open = true;
    });
    return open;
}

int OpenFlags(DWORD access)
{
    bool r = access & GENERIC_READ, w = access & GENERIC_WRITE;
    // Read plus write gives O_RDWR, write alone O_WRONLY, anything else O_RDONLY. O_NOFOLLOW makes
    // a link at the leaf fail, and O_NONBLOCK keeps a pipe from blocking the open.
    return (w ? (r ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
}

// Opens an existing regular file: pipes, devices and folders in the image are
// refused without waiting on them, and named for the user.
int OpenExisting(const CeLocation& loc, DWORD access, DWORD& error)
{
    const std::string& host = loc.host;
    EntryKind kind = EntryKind::Unknown;
    // O_NONBLOCK stays: for a regular file Linux ignores it, and clearing it
    // would cost two more system calls per open.
    int fd = loc.listedOnly ? KeepRegular(OpenListed(loc, OpenFlags(access)), &kind)
                            : OpenRegular(host, OpenFlags(access), 0, &kind);
    if (fd >= 0) return fd;
    // A listed name is looked up again when its open fails: only a fresh look
    // names what it found.
    if (kind == EntryKind::Other && !loc.listedOnly) NoteInTheWay(host);
    // An entry that is there but is not a regular file is access denied; otherwise errno decides,
    // split into file or path not found by checking the parent.
    error = kind == EntryKind::Other ? ERROR_ACCESS_DENIED : ErrnoToWin32ForPath(errno, host);
    return -1;
}

// Set by SetModuleNameLookup and read by GetModuleFileName; it is atomic so the two may run on
// different threads.
std::atomic<ModuleNameLookup> g_moduleLookup{nullptr};

HANDLE OpenResolved(CeLocation& loc, DWORD access, DWORD share, DWORD disposition);

// Copies size bytes in 64 KiB chunks with positional reads and writes, so neither descriptor's
// offset moves.
bool CopyContent(int from, int to, std::uint64_t size)
{
    char buffer[65536];
    std::uint64_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(from, buffer, sizeof buffer, static_cast<off_t>(done));
        // Interrupted calls are retried.
        if (n < 0 && errno == EINTR) continue;
        // End of input returns true, and a read error returns false with errno set.
        if (n <= 0) return n == 0;
        ssize_t off = 0;
        // The inner loop finishes partial writes; a write of zero bytes is reported as ENOSPC.
        while (off < n) {
            ssize_t w = ::pwrite(to, buffer + off, static_cast<std::size_t>(n - off), static_cast<off_t>(done + off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                if (w == 0) errno = ENOSPC;
                return false;
            }
            off += w;
        }
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

} // namespace

namespace platform::files
{

void SetModuleNameLookup(ModuleNameLookup lookup)
{
    g_moduleLookup.store(lookup);
}

BOOL CloseFileHandle(HANDLE file)
{
    auto object = LookupHandleAs<FileObject>(file);
    // A handle that is not a file object goes to plain CloseHandle.
    if (!object) return CloseHandle(file);
    bool committed = object->Close();
    // The commit error is captured before CloseHandle can overwrite the last error, and the handle
    // is released even when the commit failed.
    DWORD error = GetLastError();
    CloseHandle(file);
    if (!committed) return Fail(error);
    return TRUE;
}

void AbortFileHandle(HANDLE file)
{
    // Abort discards a pending replacement before the handle goes.
    if (auto object = LookupHandleAs<FileObject>(file)) object->Abort();
    CloseHandle(file);
}

BOOL ReadWholeFileWithoutShareTable(LPCTSTR cePath, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    if (!cePath) return Fail(ERROR_PATH_NOT_FOUND);
    // Refused while the share table is usable, because this read takes no share lock.
    if (ShareTableUsable()) return Fail(ERROR_ACCESS_DENIED);
    CeLocation loc;
    if (!ResolveCePath(cePath, loc)) return FALSE;
    if (!loc.exists) return Fail(ERROR_FILE_NOT_FOUND);
    if (loc.isDirectory) return Fail(ERROR_ACCESS_DENIED);
    EntryKind kind = EntryKind::Unknown;
    // On failure errno is kept before bytes is cleared, so EFBIG can map to
    // ERROR_NOT_ENOUGH_MEMORY and any other error to ERROR_ACCESS_DENIED.
    if (ReadRegular(loc.host, bytes, &kind, limit)) return TRUE;
    const int error = errno;
    bytes.clear();
    // An entry that vanished after resolving is reported as file not found.
    if (kind == EntryKind::Missing) return Fail(ERROR_FILE_NOT_FOUND);
    return Fail(error == EFBIG ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
}

} // namespace platform::files

HANDLE CreateFile(LPCTSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE)
{
    if (!path) return FailHandle(ERROR_PATH_NOT_FOUND);
    // Device names go to the device layer before any path checks.
    if (platform::devices::IsDeviceName(path)) return platform::devices::OpenDevice(path, access, share);
    // Valid dispositions are the range CREATE_NEW to TRUNCATE_EXISTING; truncation also requires
    // write access.
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
    if (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)) return FailHandle(ERROR_INVALID_PARAMETER);
    // An open of what exists trusts the folder's listing for the file itself: the
    // open tells whether it is still there, and a failed one looks again.
    const bool opensOnly = disposition == OPEN_EXISTING || disposition == OPEN_ALWAYS;
    CeLocation loc;
    // Opening dispositions take the leaf from the folder listing (CeLeaf::Listed); creating ones
    // check the entry itself.
    if (!ResolveCePath(path, loc, opensOnly ? CeLeaf::Listed : CeLeaf::Checked)) return INVALID_HANDLE_VALUE;
    HANDLE h = OpenResolved(loc, access, share, disposition);
    // Only a listed-only resolution is retried with a full check; a sharing violation is kept,
    // because a fresh look would not change it.
    if (h == INVALID_HANDLE_VALUE && loc.listedOnly && GetLastError() != ERROR_SHARING_VIOLATION) {
        if (!ResolveCePath(path, loc)) return INVALID_HANDLE_VALUE;
        h = OpenResolved(loc, access, share, disposition);
    }
    return h;
}

namespace
{

HANDLE OpenResolved(CeLocation& loc, DWORD access, DWORD share, DWORD disposition)
{
    // A folder where a file is expected is reported by name and refused.
    if (loc.exists && loc.isDirectory) {
        // A folder (or a link to one) where a file is opened or made.
        NoteInTheWay(loc.entry);
        return FailHandle(ERROR_ACCESS_DENIED);
    }
    bool creates = disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    if (!loc.exists) {
        // For a missing target only the creating dispositions go on, and nothing may be created
        // above the roots or as a root folder.
        if (!creates) return FailHandle(ERROR_FILE_NOT_FOUND);
        if (loc.IsAboveRoots() || loc.IsRootFolder()) return FailHandle(ERROR_ACCESS_DENIED);
    } else if (disposition == CREATE_NEW) {
        return FailHandle(ERROR_FILE_EXISTS);
    }
    bool replaces = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    // Writing, replacing and creating all change the root, so a read-only root refuses them; an
    // open for reading alone is allowed.
    bool changes = (access & GENERIC_WRITE) || replaces || !loc.exists;
    if (changes && !RootWritable(loc.root)) return FailHandle(ERROR_ACCESS_DENIED);

    // The share lock is taken before the file is touched, and it lives on the heap so the
    // FileObject can own it.
    auto lock = std::make_unique<ShareLock>();
    if (!lock->Acquire(loc.key, access, share)) return INVALID_HANDLE_VALUE;

    int fd = -1;
    std::unique_ptr<AtomicFile> atomic;
    bool existed = loc.exists;
    // CREATE_ALWAYS and TRUNCATE_EXISTING write into an AtomicFile and leave fd at -1; the old
    // content stays until the object commits at Close.
    if (replaces) {
        atomic = std::make_unique<AtomicFile>();
        if (!atomic->Begin(loc.host, false)) return INVALID_HANDLE_VALUE;
    } else if (loc.exists) {
        DWORD error = 0;
        fd = OpenExisting(loc, access, error);
        if (fd < 0) return FailHandle(error);
    } else {
        // O_EXCL makes the create fail if the name appeared after resolving.
        fd = OpenRegular(loc.host, OpenFlags(access) | O_CREAT | O_EXCL, 0666);
        // For OPEN_ALWAYS that race is harmless: the entry is opened as an existing file and
        // counts as having existed.
        if (fd < 0 && errno == EEXIST && disposition == OPEN_ALWAYS) {
            DWORD error = 0;
            existed = true;
            fd = OpenExisting(loc, access, error);
            if (fd < 0) return FailHandle(error);
        } else if (fd < 0) {
            return FailHandle(ErrnoToWin32ForPath(errno, loc.host));
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            // A file made here gets its creation stamp at once, and the parent's cached listing is
            // dropped.
            RecordCreation(fd, NowStamp());
            ForgetFolder(ParentOf(loc.host));
        }
    }
    // The location's strings are moved into the object; loc is not used after this.
    FileObject::Setup setup{std::move(loc.ce), std::move(loc.host), loc.root, access, false};
    HANDLE h = platform::RegisterHandle(
        std::make_shared<FileObject>(std::move(setup), fd, std::move(atomic), std::move(lock)));
    // As in Win32, CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with
    // ERROR_ALREADY_EXISTS as the last error, while other successes clear it.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return h;
}

} // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With distanceHigh, the two halves form one signed 64-bit move, e.g. high -1 and low
    // 0xFFFFFFFE give -2; without it the 32-bit distance is sign-extended.
    std::int64_t move =
        distanceHigh ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                 static_cast<DWORD>(distance))
                     : distance;
    std::uint64_t position = 0;
    if (!object->Seek(move, method, position)) return INVALID_SET_FILE_POINTER;
    // The high half goes back through distanceHigh and the low half is returned; success sets
    // ERROR_SUCCESS so that a low half of 0xFFFFFFFF can be told from failure.
    if (distanceHigh) *distanceHigh = static_cast<LONG>(position >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL SetEndOfFile(HANDLE file)
{
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    return object->SetEndAtPosition() ? TRUE : FALSE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    auto object = platform::LookupHandleAs<FileObject>(file);
    std::uint64_t size = 0;
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (!object->Size(size)) return INVALID_FILE_SIZE;
    // The high half goes back through sizeHigh when given; ERROR_SUCCESS separates a real size of
    // 0xFFFFFFFF from INVALID_FILE_SIZE.
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    return object->Flush() ? TRUE : FALSE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    auto object = platform::LookupHandleAs<FileObject>(file);
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    return object->Times(creation, lastAccess, lastWrite) ? TRUE : FALSE;
}

BOOL DeleteFile(LPCTSTR path)
{
    CeLocation loc;
    if (!ResolveCePath(View(path), loc)) return FALSE;
    // The image root and the root folders cannot be deleted.
    if (loc.IsImageRoot() || loc.IsRootFolder()) return Fail(ERROR_ACCESS_DENIED);
    if (!loc.exists) return Fail(ERROR_FILE_NOT_FOUND);
    if (loc.isDirectory) return Fail(ERROR_ACCESS_DENIED);
    if (!RootWritable(loc.root)) return Fail(ERROR_ACCESS_DENIED);
    ShareGuard guard(loc.key);
    // Any nonzero refusal code from the guard on the file's key becomes the error.
    if (DWORD refusal = guard.Refusal()) return Fail(refusal);
    if (::unlink(loc.entry.c_str()) != 0) return Fail(ErrnoToWin32ForPath(errno, loc.entry));
    ForgetFolder(ParentOf(loc.entry));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL MoveFile(LPCTSTR existing, LPCTSTR newName)
{
    CeLocation from, to;
    if (!ResolveCePath(View(existing), from)) return FALSE;
    if (from.IsImageRoot() || from.IsRootFolder()) return Fail(ERROR_ACCESS_DENIED);
    if (!from.exists) return Fail(ERROR_FILE_NOT_FOUND);
    if (!ResolveCePath(View(newName), to)) return FALSE;
    if (to.IsAboveRoots() || to.IsRootFolder()) return Fail(ERROR_ACCESS_DENIED);
    std::string target = to.host;
    // An existing destination is accepted only when it resolves to the source's key; the target is
    // then built from the source's folder and the new leaf as written.
    if (to.exists) {
        if (to.key != from.key) return Fail(ERROR_ALREADY_EXISTS);
        // The same entry under another case: a rename of the case only.
        target = ParentOf(from.entry) + "/" + platform::text::WideToUtf8(GivenLeaf(View(newName)));
    }
    if (!RootWritable(from.root) || !RootWritable(to.root)) return Fail(ERROR_ACCESS_DENIED);
    ShareGuard guard(from.key);
    if (DWORD refusal = guard.Refusal()) return Fail(refusal);
    // A folder is not moved while any file inside it is open.
    if (from.isDirectory && AnyOpenInside(from)) return Fail(ERROR_SHARING_VIOLATION);
    // Across roots, a file must fit in the destination root's free room; folders are not measured.
    if (from.root != to.root && !from.isDirectory) {
        struct stat st {
        };
        ::stat(from.host.c_str(), &st);
        auto size = static_cast<std::uint64_t>(st.st_size);
        if (RoomFor(to.root, size) < size) return Fail(ERROR_DISK_FULL);
    }
    // Only a case-only rename targets a name other than to.host, and it is made without
    // RENAME_NOREPLACE; every other move refuses to replace.
    unsigned flags = target == to.host ? RENAME_NOREPLACE : 0;
    if (::renameat2(AT_FDCWD, from.entry.c_str(), AT_FDCWD, target.c_str(), flags) != 0) {
        int err = errno;
        // Only a cross-file-system move of a file falls back to copying; folders and all other
        // errors fail here.
        if (err != EXDEV || from.isDirectory) {
            return Fail(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrnoToWin32ForPath(err, target));
        }
        // Another file system inside the image (a mounted card): copy, then remove.
        EntryKind kind = EntryKind::Unknown;
        int in = OpenRegular(from.host, O_RDONLY, 0, &kind);
        if (kind == EntryKind::Other) {
            NoteInTheWay(from.host);
            return Fail(ERROR_ACCESS_DENIED);
        }
        // out is opened only when in was, and it is created exclusively.
        int out = in < 0 ? -1 : OpenRegular(target, O_WRONLY | O_CREAT | O_EXCL, 0666);
        struct stat st {
        };
        // The copy counts only when the size given by fstat was copied and the copy reached the
        // disk.
        bool ok = out >= 0 && ::fstat(in, &st) == 0 && CopyContent(in, out, static_cast<std::uint64_t>(st.st_size)) &&
                  ::fsync(out) == 0;
        // errno is saved before the closes below can change it.
        err = errno;
        if (out >= 0) {
            // The copy keeps the source's creation stamp and permission bits.
            RecordCreation(out, ReadCreation(in));
            ::fchmod(out, st.st_mode & 07777);
            ::close(out);
        }
        if (in >= 0) ::close(in);
        if (!ok) {
            // A failed copy removes the partial target and leaves the source in place.
            if (out >= 0) RemoveRegular(target);
            return Fail(ErrnoToWin32ForPath(err, target));
        }
        ::unlink(from.entry.c_str());
    }
    // Both folders' listings are dropped, since a name left one and joined the other.
    ForgetFolder(ParentOf(from.entry));
    ForgetFolder(ParentOf(target));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CopyFile(LPCTSTR existing, LPCTSTR newName, BOOL failIfExists)
{
    CeLocation from, to;
    if (!ResolveCePath(View(existing), from)) return FALSE;
    if (!from.exists) return Fail(ERROR_FILE_NOT_FOUND);
    if (from.isDirectory) return Fail(ERROR_ACCESS_DENIED);
    if (!ResolveCePath(View(newName), to)) return FALSE;
    if (to.IsAboveRoots() || to.IsRootFolder() || to.isDirectory) return Fail(ERROR_ACCESS_DENIED);
    if (to.exists && failIfExists) return Fail(ERROR_FILE_EXISTS);
    // Copying an entry onto itself under another case is refused before any lock is taken.
    if (to.exists && to.key == from.key) return Fail(ERROR_SHARING_VIOLATION);
    if (!RootWritable(to.root)) return Fail(ERROR_ACCESS_DENIED);

    // The source is locked for reading with others still allowed to read, and the target
    // exclusively for writing; both are held for the whole copy.
    ShareLock readLock, writeLock;
    if (!readLock.Acquire(from.key, GENERIC_READ, FILE_SHARE_READ)) return FALSE;
    if (!writeLock.Acquire(to.key, GENERIC_WRITE, 0)) return FALSE;
    DWORD error = 0;
    int in = OpenExisting(from, GENERIC_READ, error);
    if (in < 0) return Fail(error);
    struct stat st {
    }, old{};
    ::fstat(in, &st);
    auto size = static_cast<std::uint64_t>(st.st_size);
    // The size of a target that will be replaced is passed to RoomFor as released room.
    std::uint64_t released = ::stat(to.host.c_str(), &old) == 0 ? static_cast<std::uint64_t>(old.st_size) : 0;
    if (RoomFor(to.root, size, released) < size) {
        ::close(in);
        return Fail(ERROR_DISK_FULL);
    }
    // The copy goes into an AtomicFile and becomes the target only at Commit.
    AtomicFile out;
    if (!out.Begin(to.host, false)) {
        ::close(in);
        return FALSE;
    }
    // A new target takes the source's permission bits and a fresh creation stamp.
    if (!to.exists) {
        ::fchmod(out.Fd(), st.st_mode & 0777);
        RecordCreation(out.Fd(), NowStamp());
    }
    bool ok = CopyContent(in, out.Fd(), size);
    int err = errno;
    ::close(in);
    if (!ok) return Fail(ErrnoToWin32(err, true));
    // The copy carries the source's last-write time, as on the device.
    timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    ::futimens(out.Fd(), times);
    if (!out.Commit()) return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL CreateDirectory(LPCTSTR path, LPSECURITY_ATTRIBUTES)
{
    CeLocation loc;
    if (!ResolveCePath(View(path), loc)) return FALSE;
    // An existing name, whether folder or file, gives ERROR_ALREADY_EXISTS.
    if (loc.exists) return Fail(ERROR_ALREADY_EXISTS);
    if (loc.IsAboveRoots() || loc.IsRootFolder()) return Fail(ERROR_ACCESS_DENIED);
    if (!RootWritable(loc.root)) return Fail(ERROR_ACCESS_DENIED);
    // ExistsMeaning::Folder makes an EEXIST race also report ERROR_ALREADY_EXISTS.
    if (::mkdir(loc.host.c_str(), 0777) != 0) return Fail(ErrnoToWin32ForPath(errno, loc.host, ExistsMeaning::Folder));
    // The stamp is recorded by path, since no descriptor is open here.
    RecordCreation(loc.host, NowStamp());
    // A file saved into the new folder is synced with its folder; the folder itself
    // only survives a power cut once its parent is synced too.
    SyncFolder(ParentOf(loc.host));
    ForgetFolder(ParentOf(loc.host));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL RemoveDirectory(LPCTSTR path)
{
    CeLocation loc;
    if (!ResolveCePath(View(path), loc)) return FALSE;
    if (loc.IsImageRoot() || loc.IsRootFolder()) return Fail(ERROR_ACCESS_DENIED);
    if (!loc.exists) return Fail(ERROR_FILE_NOT_FOUND);
    // A file named as a folder gives ERROR_DIRECTORY.
    if (!loc.isDirectory) return Fail(ERROR_DIRECTORY);
    if (!RootWritable(loc.root)) return Fail(ERROR_ACCESS_DENIED);
    if (::rmdir(loc.host.c_str()) != 0) {
        int err = errno;
        // A non-empty folder is swept and tried once more; if anything still remains, the second
        // rmdir's error is reported with the parent known to exist.
        if (err == ENOTEMPTY) {
            // Only the leftovers of a writer that died may be in the way.
            SweepStaleTemporaries(loc.host);
            if (::rmdir(loc.host.c_str()) != 0) return Fail(ErrnoToWin32(errno, true));
        } else {
            return Fail(ErrnoToWin32ForPath(err, loc.host));
        }
    }
    ForgetFolder(ParentOf(loc.host));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileAttributes(LPCTSTR path)
{
    CeLocation loc;
    if (!ResolveCePath(View(path), loc)) return INVALID_FILE_ATTRIBUTES;
    // The image root reports as a folder, and root folders take their attributes from their root.
    if (loc.IsImageRoot()) return FILE_ATTRIBUTE_DIRECTORY;
    if (!loc.exists) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (loc.IsRootFolder()) return RootAttributes(loc.root);
    struct stat st {
    };
    if (::stat(loc.host.c_str(), &st) != 0) {
        SetLastError(ErrnoToWin32ForPath(errno, loc.host));
        return INVALID_FILE_ATTRIBUTES;
    }
    // Files are ARCHIVE, and a missing owner write bit adds READONLY.
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

BOOL GetDiskFreeSpaceEx(LPCTSTR path, PULARGE_INTEGER availableToCaller, PULARGE_INTEGER total, PULARGE_INTEGER free)
{
    CeLocation loc;
    // A null path stands for the root "\\".
    if (!ResolveCePath(path ? View(path) : std::u16string_view(u"\\"), loc)) return FALSE;
    // Of the locations above the roots, only the image root has disk figures.
    if (!loc.exists || (loc.IsAboveRoots() && !loc.IsImageRoot())) return Fail(ERROR_PATH_NOT_FOUND);
    DiskFigures figures;
    if (!QueryDisk(loc.root, figures)) return Fail(ERROR_PATH_NOT_FOUND);
    // Each output is optional.
    if (availableToCaller) availableToCaller->QuadPart = figures.availableToCaller;
    if (total) total->QuadPart = figures.total;
    if (free) free->QuadPart = figures.free;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetModuleFileName(HMODULE module, LPTSTR buffer, DWORD size)
{
    std::u16string name;
    // A null module means the program itself, whose CE path comes from R8_CE_PATH; an unset or
    // empty variable gives ERROR_FILE_NOT_FOUND.
    if (module == nullptr) {
        const char* ce = std::getenv("R8_CE_PATH");
        if (!ce || !*ce) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        name = platform::text::Utf8ToWide(ce);
    } else {
        ModuleNameLookup lookup = g_moduleLookup.load();
        // Other modules need the lookup installed by SetModuleNameLookup.
        if (!lookup || !lookup(module, name)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A name that does not fit is cut to size-1 characters plus the terminator, returning size
    // with ERROR_INSUFFICIENT_BUFFER, e.g. 12 characters into a buffer of 10 copies 9 and returns
    // 10.
    if (name.size() >= size) {
        std::memcpy(buffer, name.data(), (size - 1) * sizeof(char16_t));
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    buffer[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    // On success the returned length excludes the terminator.
    return static_cast<DWORD>(name.size());
}
