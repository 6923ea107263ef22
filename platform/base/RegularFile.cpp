#include "platform/base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/base/DeviceImage.h"
#include "platform/base/ErrorEntry.h"
#include "platform/base/LastError.h"
#include "platform/base/WrittenAside.h"

namespace platform
{
namespace
{

constexpr int kAdded = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;

void Tell(EntryKind* kind, EntryKind value)
{
    if (kind) *kind = value;
}

// The kind behind a failed open: a link met by O_NOFOLLOW, a pipe without its
// other end or a device without a driver met by a write open, a folder met by
// one.
EntryKind KindOfFailure(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return EntryKind::Missing;
    case ELOOP:
    case ENXIO:
    case ENODEV:
    case EISDIR:
        return EntryKind::Other;
    default:
        return EntryKind::Unknown;
    }
}

const char* Described(const struct stat& st)
{
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device node";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "no regular file";
}

} // namespace

int KeepRegular(int fd, EntryKind* kind)
{
    if (fd < 0) {
        const int err = errno;
        const EntryKind found = KindOfFailure(err);
        Tell(kind, found);
        errno = found == EntryKind::Other ? EACCES : err;
        return -1;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        Tell(kind, EntryKind::Unknown);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        Tell(kind, EntryKind::Other);
        errno = EACCES;
        return -1;
    }
    Tell(kind, EntryKind::Regular);
    return fd;
}

int OpenRegular(const char* path, int flags, mode_t mode, EntryKind* kind)
{
    return KeepRegular(::open(path, flags | kAdded, mode), kind);
}

int OpenRegularAt(int dirFd, const char* name, int flags, mode_t mode, EntryKind* kind)
{
    return KeepRegular(::openat(dirFd, name, flags | kAdded, mode), kind);
}

bool ReadRegular(const std::string& path, std::string& out, EntryKind* kind, std::size_t limit)
{
    out.clear();
    const int fd = OpenRegular(path, O_RDONLY, 0, kind);
    if (fd < 0) return false;
    char buffer[65536];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        if (static_cast<std::size_t>(n) > limit - out.size()) {
            err = EFBIG;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (err) {
        out.clear();
        errno = err;
        return false;
    }
    return true;
}

bool WriteWhole(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool OverwriteRegular(const std::string& path, std::string_view bytes, mode_t mode, EntryKind* kind)
{
    const int fd = OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, mode, kind);
    if (fd < 0) return false;
    bool ok = WriteWhole(fd, bytes.data(), bytes.size());
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) errno = err;
    return ok;
}

bool AppendRegular(const char* path, std::string_view bytes, mode_t mode, EntryKind* kind)
{
    const int fd = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, mode, kind);
    if (fd < 0) return false;
    ssize_t n;
    do
        n = ::write(fd, bytes.data(), bytes.size());
    while (n < 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    errno = err;
    return n == static_cast<ssize_t>(bytes.size());
}

bool ReplaceRegular(const std::string& target, const std::string& aside, mode_t mode, bool sync,
                    const std::function<bool(int fd)>& fill, EntryKind* kind)
{
    const EntryKind held = KindAt(target);
    Tell(kind, held);
    if (held == EntryKind::Other) {
        errno = EACCES;
        return false;
    }
    RemoveRegular(aside);
    const int fd = OpenRegular(aside, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0) return false;
    bool ok = fill(fd) && (!sync || ::fsync(fd) == 0);
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(aside.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        RemoveRegular(aside);
        errno = err;
    }
    return ok;
}

bool ReplaceRegular(const std::string& target, const std::string& aside, std::string_view bytes, mode_t mode, bool sync,
                    EntryKind* kind)
{
    return ReplaceRegular(
        target, aside, mode, sync, [&](int fd) { return WriteWhole(fd, bytes.data(), bytes.size()); }, kind);
}

bool RemoveRegularAt(int dirFd, const char* name, EntryKind* kind)
{
    struct stat st {
    };
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        Tell(kind, KindOfFailure(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Tell(kind, EntryKind::Other);
        errno = EACCES;
        return false;
    }
    Tell(kind, EntryKind::Regular);
    return ::unlinkat(dirFd, name, 0) == 0;
}

bool RemoveRegular(const std::string& path, EntryKind* kind)
{
    return RemoveRegularAt(AT_FDCWD, path.c_str(), kind);
}

std::string ReadStateFile(const std::string& path)
{
    std::string bytes;
    EntryKind kind = EntryKind::Unknown;
    if (!path.empty() && !ReadRegular(path, bytes, &kind) && kind == EntryKind::Other) NoteLeftAlone(path);
    return bytes;
}

bool WriteStateFile(const std::string& path, std::string_view bytes, mode_t mode)
{
    if (path.empty()) return false;
    EntryKind kind = EntryKind::Unknown;
    if (ReplaceRegular(path, AsideName(path), bytes, mode, false, &kind)) return true;
    if (kind == EntryKind::Other) NoteLeftAlone(path);
    return false;
}

EntryKind KindAt(const std::string& path)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return KindOfFailure(errno) == EntryKind::Missing ? EntryKind::Missing : EntryKind::Unknown;
    return S_ISREG(st.st_mode) ? EntryKind::Regular : EntryKind::Other;
}

void NoteInTheWay(const std::string& path)
{
    NoteLeftAlone(path);
    NoteErrorEntry(path);
}

void NoteLeftAlone(const std::string& path)
{
    static std::mutex lock;
    static auto* noted = new std::set<std::string>; // used until _exit
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!noted->insert(path).second) return;
    }
    const int callerErrno = errno; // the caller may be about to report its own
    const std::string line = path + " is " + Described(st) +
                             ", not a file: left as it is. Remove it so that the file of this name can be read and "
                             "written.\n";
    std::fputs(("r8: " + line).c_str(), stderr);
    const std::string state = PlatformStateDir();
    if (!state.empty()) AppendRegular((state + "/debug.log").c_str(), line, 0600);
    errno = callerErrno;
}

} // namespace platform
