#include "platform/files/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/ErrorEntry.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"
#include "platform/files/CePath.h"
#include "platform/files/CreationTime.h"
#include "platform/files/ErrnoMap.h"
#include "platform/files/ShareLock.h"
#include "platform/files/StorageMedia.h"

namespace platform::files
{
namespace
{

bool FailAtomic(DWORD code)
{
    SetLastError(code);
    return false;
}

// The temporaries this process has made and not yet renamed or removed, by
// name (a name is unique in the process, whatever its folder). A name is taken here before the file is made and given
// up after it is gone, so a file under this process's id that is not here was left by an earlier process that had the
// same id (a power cut, then the same boot order).
class OwnTemporaries
{
public:
    static OwnTemporaries& Get()
    {
        static auto* self = new OwnTemporaries; // used until _exit
        return *self;
    }
    bool Take(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_names.insert(NameOf(path)).second;
    }
    void Give(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_names.erase(NameOf(path));
    }
    bool Holds(std::string_view name)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_names.count(std::string(name)) != 0;
    }

private:
    static std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    std::mutex m_lock;
    std::set<std::string> m_names;
};

// A temporary is abandoned only when its writer's process is gone: a live writer
// may not have taken its lock yet (it is created first), so the lock alone does
// not prove anything. One under this process's id is abandoned when this
// process is not writing it.
bool WriterGone(std::string_view name)
{
    const pid_t pid = static_cast<pid_t>(HiddenAsideWriter(name));
    if (pid <= 0) return false;
    if (pid == ::getpid()) return !OwnTemporaries::Get().Holds(name);
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Tries this many names before a save fails: a name is in the way only when a
// file this process did not make (or anything that is not a file) lies there.
constexpr int kTemporaryNames = 16;

bool SameFile(int fd, const std::string& path)
{
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

void SyncFolder(const std::string& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Begin(const std::string& hostTarget, bool ownerOnly)
{
    Discard();
    static std::atomic<unsigned> counter{0};
    // Only a file is replaced: a pipe, a device, a folder or a link under the
    // name stays where it is, and the save fails.
    struct stat old {
    };
    const bool exists = ::lstat(hostTarget.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        NoteInTheWay(hostTarget);
        return FailAtomic(ERROR_ACCESS_DENIED);
    }
    std::string dir = ParentOf(hostTarget);
    SweepStaleTemporaries(dir);
    std::string temp;
    int fd = -1;
    for (int tries = 0; fd < 0; ++tries) {
        temp = HiddenAsideName(dir, counter.fetch_add(1));
        if (!OwnTemporaries::Get().Take(temp)) continue;
        fd = OpenRegular(temp, O_RDWR | O_CREAT | O_EXCL, ownerOnly ? 0600 : 0666);
        if (fd >= 0) break;
        const int err = errno;
        OwnTemporaries::Get().Give(temp);
        if (err != EEXIST || tries + 1 >= kTemporaryNames) return FailAtomic(ErrnoToWin32ForPath(err, temp));
    }
    // A sweeper may hold the lock for a moment while it looks at the new file; it
    // leaves a live writer's temporary alone, so waiting for the lock is safe.
    int locked;
    do
        locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        int err = errno;
        RemoveRegular(temp);
        ::close(fd);
        OwnTemporaries::Get().Give(temp);
        return FailAtomic(ErrnoToWin32ForPath(err, temp));
    }
    if (ownerOnly)
        ::fchmod(fd, 0600);
    else if (exists)
        ::fchmod(fd, old.st_mode & 07777);
    RecordCreation(fd, exists ? ReadCreation(hostTarget) : NowStamp());
    m_target = hostTarget;
    m_temp = std::move(temp);
    m_fd = fd;
    return true;
}

bool AtomicFile::Commit()
{
    if (m_fd < 0) return FailAtomic(ERROR_INVALID_HANDLE);
    int err = 0;
    if (::fsync(m_fd) != 0) err = errno;
    if (!err && ::rename(m_temp.c_str(), m_target.c_str()) != 0) err = errno;
    if (err) {
        Discard();
        return FailAtomic(ErrnoToWin32ForPath(err, m_target));
    }
    ::close(m_fd);
    m_fd = -1;
    OwnTemporaries::Get().Give(m_temp);
    std::string dir = ParentOf(m_target);
    SyncFolder(dir);
    ForgetFolder(dir);
    m_temp.clear();
    return true;
}

void AtomicFile::Discard()
{
    if (m_fd < 0) return;
    RemoveRegular(m_temp);
    ::close(m_fd);
    m_fd = -1;
    OwnTemporaries::Get().Give(m_temp);
    m_temp.clear();
}

void SweepStaleTemporaries(const std::string& hostDir)
{
    DIR* d = ::opendir(hostDir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) != 0 || !WriterGone(name)) continue;
        std::string path = hostDir + "/" + e->d_name;
        // A pipe, a device, a folder or a link under such a name is nobody's
        // temporary: left as it is.
        EntryKind kind = EntryKind::Unknown;
        int fd = OpenRegular(path, O_RDONLY, 0, &kind);
        if (kind == EntryKind::Other) NoteLeftAlone(path);
        if (fd < 0) continue;
        // The lock guards against a reused process id; the inode check against a
        // name taken again since it was opened.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameFile(fd, path)) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

} // namespace platform::files

namespace
{

// Whether the file holds exactly `bytes` already, with the permissions a
// replacement would leave; such a file is left as it is. Every whole-file write
// of the layer synced it; what an in-place write may have left unwritten is
// sent to the medium, without the journal commit and cache flush of an fsync,
// which a clean file pays in full (up to 6 ms at a loaded start).
bool HoldsAlready(const std::string& host, std::string_view bytes, bool ownerOnly)
{
    const int fd = platform::OpenRegular(host, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {
    };
    bool same = ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == bytes.size() &&
                (!ownerOnly || (st.st_mode & 07777) == 0600);
    std::string held;
    if (same) {
        held.resize(bytes.size());
        std::size_t got = 0;
        while (got < held.size()) {
            const ssize_t n = ::pread(fd, held.data() + got, held.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        same = got == held.size() && held == bytes &&
               ::sync_file_range(fd, 0, 0,
                                 SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0;
    }
    ::close(fd);
    return same;
}

} // namespace

BOOL ReplaceFileContents(LPCTSTR path, std::string_view bytes, bool ownerOnly)
{
    using namespace platform::files;
    CeLocation loc;
    if (!path || !ResolveCePath(path, loc)) return FALSE;
    if (loc.IsAboveRoots() || loc.IsRootFolder() || loc.isDirectory) {
        // A folder (or a link to one) where the file is written is named.
        if (loc.isDirectory && !loc.IsAboveRoots() && !loc.IsRootFolder()) platform::NoteInTheWay(loc.entry);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!RootWritable(loc.root)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    ShareLock share;
    // The rewrite is atomic, so readers lose nothing: only a handle that denies writing stops it.
    if (!share.Acquire(loc.key, 0x40000000u, 0x3u)) return FALSE;
    // The programs write their settings back unchanged at every start: the same
    // bytes leave the file as it is, without a second write and sync.
    if (HoldsAlready(loc.host, bytes, ownerOnly)) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    struct stat old {
    };
    std::uint64_t released = ::stat(loc.host.c_str(), &old) == 0 ? static_cast<std::uint64_t>(old.st_size) : 0;
    if (RoomFor(loc.root, bytes.size(), released) < bytes.size()) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    AtomicFile file;
    if (!file.Begin(loc.host, ownerOnly)) return FALSE;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(file.Fd(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetLastError(ErrnoToWin32(n < 0 ? errno : ENOSPC, true));
            return FALSE;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (!file.Commit()) return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
