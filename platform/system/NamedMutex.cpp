#include "platform/system/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/DeviceImage.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/text/Codepage.h"

namespace
{

// The lock of one name held by this process; shared by all its handles.
class NameLock
{
public:
    explicit NameLock(int fd) : m_fd(fd) {}
    ~NameLock() { close(m_fd); }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

private:
    int m_fd;
};

class NamedMutexObject : public platform::KernelObject
{
public:
    explicit NamedMutexObject(std::shared_ptr<NameLock> lock) : m_lock(std::move(lock)) {}
    void OnClose() override { m_lock.reset(); }

private:
    std::shared_ptr<NameLock> m_lock;
};

struct HeldNames {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<NameLock>> byPath;
};

HeldNames& Held()
{
    static HeldNames* h = new HeldNames; // used until _exit
    return *h;
}

// File name for a mutex name: letters, digits, '.', '-' and '_' stay, every other
// byte of the UTF-8 form becomes "%XX", so no name can reach outside the folder.
std::string LockFileName(const std::u16string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "mutex-";
    for (unsigned char c : platform::text::WideToUtf8(name)) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL, LPCTSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::u16string wide(name);
    if (wide.size() > MAX_PATH) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    std::string state = platform::PlatformStateDir();
    if (state.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::string dir = state + "/locks";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::string path = dir + "/" + LockFileName(wide);
    auto& held = Held();
    std::lock_guard<std::mutex> guard(held.lock);
    if (auto mine = held.byPath[path].lock()) {
        HANDLE h = platform::RegisterHandle(std::make_shared<NamedMutexObject>(mine));
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    platform::EntryKind kind = platform::EntryKind::Unknown;
    int fd = platform::OpenRegular(path, O_RDWR | O_CREAT, 0600, &kind);
    if (fd < 0) {
        if (kind == platform::EntryKind::Other) platform::NoteLeftAlone(path);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int r;
    do {
        r = flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        int err = errno;
        close(fd);
        if (err != EWOULDBLOCK) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // Another process holds it: the handle names the mutex without holding it.
        HANDLE h = platform::RegisterHandle(std::make_shared<NamedMutexObject>(nullptr));
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    auto lock = std::make_shared<NameLock>(fd);
    held.byPath[path] = lock;
    HANDLE h = platform::RegisterHandle(std::make_shared<NamedMutexObject>(lock));
    SetLastError(ERROR_SUCCESS);
    return h;
}
