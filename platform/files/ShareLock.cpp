#include "platform/files/ShareLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"


namespace platform::files {
namespace {

// Ordered so that the usual opens take neighbouring bytes (one call for a read
// that denies writing: bytes 0 to 2).
enum Byte { kOpen = 0, kReads = 1, kDeniesWrite = 2, kWrites = 3, kDeniesRead = 4, kBytes = 5 };

std::string LockDir()
{
    static std::mutex lock;
    static std::string* made = new std::string;
    static unsigned long madeFor = ~0ul;
    std::lock_guard<std::mutex> guard(lock);
    const unsigned long image = DeviceRootGeneration();
    if (image != madeFor || made->empty()) {
        std::string state = PlatformStateDir();
        if (state.empty()) return {};
        ::mkdir((state + "/locks").c_str(), 0700);
        ::mkdir((state + "/locks/share").c_str(), 0700);
        madeFor = image;
        *made = state + "/locks/share";
    }
    return *made;
}

std::string LockPath(const std::string& key)
{
    // FNV-1a over the relative host path: stable across processes.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx", static_cast<unsigned long long>(h));
    std::string dir = LockDir();
    return dir.empty() ? std::string() : dir + name;
}

// Opens the lock file and takes its guard; retries when the file was removed by
// its last user between our open and our flock.
int OpenGuarded(const std::string& path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat a {
        }, b{};
        if (::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

bool Taken(int fd, int byte, int length = 1)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = length;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
    return fl.l_type != F_UNLCK;
}

bool Take(int fd, int byte, int length = 1)
{
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Takes the bytes set in `wanted` (bit n = byte n) with one call per run of
// neighbouring bytes.
bool TakeAll(int fd, unsigned wanted)
{
    for (int byte = 0; byte < kBytes;) {
        if (!(wanted & (1u << byte))) {
            ++byte;
            continue;
        }
        int end = byte;
        while (end < kBytes && (wanted & (1u << end))) ++end;
        if (!Take(fd, byte, end - byte)) return false;
        byte = end;
    }
    return true;
}

// With the guard held: drop our own byte locks, remove the file when nobody
// else uses it, close (which also drops the guard).
void Leave(int fd, const std::string& path)
{
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = kBytes;
    ::fcntl(fd, F_OFD_SETLK, &fl);
    if (!Taken(fd, 0, kBytes)) ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

ShareLock::~ShareLock()
{
    Release();
}

bool ShareLock::Acquire(const std::string& key, DWORD access, DWORD share)
{
    Release();
    std::string path = LockPath(key);
    int fd = path.empty() ? -1 : OpenGuarded(path);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    bool denyRead = !(share & FILE_SHARE_READ), denyWrite = !(share & FILE_SHARE_WRITE);
    // A file nobody else holds (the usual case) is seen with one look at all the
    // bytes; only then is each byte that could conflict looked at.
    bool conflict = Taken(fd, kReads, kBytes - kReads) &&
                    ((reads && Taken(fd, kDeniesRead)) || (writes && Taken(fd, kDeniesWrite)) ||
                     (denyRead && Taken(fd, kReads)) || (denyWrite && Taken(fd, kWrites)));
    unsigned wanted = 1u << kOpen;
    if (reads) wanted |= 1u << kReads;
    if (writes) wanted |= 1u << kWrites;
    if (denyRead) wanted |= 1u << kDeniesRead;
    if (denyWrite) wanted |= 1u << kDeniesWrite;
    bool ok = !conflict && TakeAll(fd, wanted);
    if (!ok) {
        Leave(fd, path);
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    ::flock(fd, LOCK_UN);
    m_fd = fd;
    m_path = std::move(path);
    return true;
}

void ShareLock::Release()
{
    if (m_fd < 0) return;
    // Closing drops every byte lock of the description at once; the lock file
    // stays for the file's next handle and goes with the file (ShareGuard).
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

ShareGuard::ShareGuard(const std::string& key) : m_path(LockPath(key))
{
    if (!m_path.empty()) m_fd = OpenGuarded(m_path);
}

ShareGuard::~ShareGuard()
{
    if (m_fd >= 0) Leave(m_fd, m_path);
}

bool ShareGuard::AnyOpen() const
{
    return m_fd >= 0 && Taken(m_fd, 0, kBytes);
}

bool IsOpenAnywhere(const std::string& key)
{
    std::string path = LockPath(key);
    int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool open = Taken(fd, 0, kBytes);
    ::close(fd);
    return open;
}

}  // namespace platform::files
