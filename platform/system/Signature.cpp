#include "platform/system/Signature.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/DeviceImage.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/files/FileApi.h"
#include "platform/system/ImagePath.h"

namespace platform
{
namespace
{

// The whole file through the file layer; FALSE with its error, or with
// `tooLarge` when it holds more than `limit` bytes.
bool ReadWhole(LPCTSTR cePath, DWORD limit, DWORD tooLarge, std::string& bytes)
{
    HANDLE file = CreateFile(cePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (high != 0 || size > limit) {
        CloseHandle(file);
        SetLastError(tooLarge);
        return false;
    }
    bytes.assign(size, '\0');
    DWORD done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, size - done, &got, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            SetLastError(error ? error : ERROR_GEN_FAILURE);
            return false;
        }
        if (got == 0) { // shorter than its size said: cut off while read
            CloseHandle(file);
            SetLastError(ERROR_HANDLE_EOF);
            return false;
        }
        done += got;
    }
    CloseHandle(file);
    return true;
}

// The file's content in `content` when it verifies.
BOOL VerifyInto(LPCTSTR fileCePath, LPCTSTR signatureCePath, const BYTE* publicKey, DWORD publicKeySize,
                std::string& content)
{
    static_assert(crypto_sign_BYTES == kSignatureBytes && crypto_sign_PUBLICKEYBYTES == kSignaturePublicKeyBytes);
    if (!publicKey || publicKeySize != kSignaturePublicKeyBytes || sodium_init() < 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::string signature;
    if (!ReadWhole(signatureCePath, kSignatureBytes, ERROR_INVALID_DATA, signature)) return FALSE;
    if (signature.size() != kSignatureBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (!ReadWhole(fileCePath, kMaxSignedFileBytes, ERROR_FILE_TOO_LARGE, content)) return FALSE;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                    publicKey) != 0) {
        SetLastError(ERROR_INVALID_SIGNATURE);
        return FALSE;
    }
    return TRUE;
}

std::atomic<void (*)(LPCTSTR)> g_beforeStart{nullptr};

// The folder of the private copies, opened without following a link: this
// user's own folder, made private again (0700) when others could reach it, as
// nothing written there may be changed by anyone else before it runs. -1 with
// `error`: ERROR_DIRECTORY for anything else at its name (a link, a file,
// another user's folder), ERROR_WRITE_FAULT when it cannot be made or opened,
// ERROR_PATH_NOT_FOUND when it is not there and `make` is false.
int OpenCopyFolder(bool make, std::string& dir, DWORD& error)
{
    const std::string state = PlatformStateDir();
    if (state.empty()) {
        error = ERROR_WRITE_FAULT;
        return -1;
    }
    dir = state + "/verified";
    if (make && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = ERROR_WRITE_FAULT;
        return -1;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP || errno == ENOTDIR ? ERROR_DIRECTORY
                : errno == ENOENT && !make         ? ERROR_PATH_NOT_FOUND
                                                   : ERROR_WRITE_FAULT;
        return -1;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        error = ERROR_DIRECTORY;
        return -1;
    }
    return fd;
}

// A private copy being made or run. While the folder's shared lock is held no
// sweep runs; the copy's own read-only descriptor marks it in use for as long as
// its program may run (a program that is a script opens its file only once it
// runs).
struct Copy {
    std::string path;
    int hold = -1;
    int folder = -1;
};

// Writes `bytes` to a new file of the copies' folder, readable and runnable by
// this user only. FALSE with `error`: the folder's (OpenCopyFolder), else
// ERROR_DISK_FULL when there is no room, ERROR_WRITE_FAULT for any other failure.
bool PrivateCopy(const std::string& bytes, Copy& copy, DWORD& error)
{
    std::string dir;
    copy.folder = OpenCopyFolder(true, dir, error);
    if (copy.folder < 0) return false;
    ::flock(copy.folder, LOCK_SH);
    std::string name;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        unsigned char random[8];
        randombytes_buf(random, sizeof random);
        name = "program-";
        for (unsigned char b : random) {
            name += "0123456789abcdef"[b >> 4];
            name += "0123456789abcdef"[b & 15];
        }
        fd = OpenRegularAt(copy.folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    int failure = fd < 0 ? errno : 0;
    std::size_t done = 0;
    while (failure == 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            failure = n < 0 ? errno : ENOSPC;
        else
            done += static_cast<std::size_t>(n);
    }
    if (failure == 0 && ::fchmod(fd, 0700) != 0) failure = errno;
    if (failure == 0) {
        copy.hold = OpenRegularAt(copy.folder, name.c_str(), O_RDONLY);
        if (copy.hold < 0) failure = errno;
    }
    // Closed before it runs: a file open for writing cannot be started.
    if (fd >= 0 && ::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0) {
        copy.path = dir + "/" + name;
        return true;
    }
    if (fd >= 0) RemoveRegularAt(copy.folder, name.c_str());
    if (copy.hold >= 0) ::close(copy.hold);
    ::close(copy.folder);
    copy = Copy{};
    error = failure == ENOSPC || failure == EDQUOT || failure == EFBIG ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
    return false;
}

// The files that a process of this user runs or holds open (device, inode).
std::set<std::pair<dev_t, ino_t>> FilesInUse()
{
    std::set<std::pair<dev_t, ino_t>> inUse;
    DIR* proc = ::opendir("/proc");
    if (!proc) return inUse;
    const auto note = [&inUse](const std::string& link) {
        struct stat st {
        };
        if (::stat(link.c_str(), &st) == 0) inUse.emplace(st.st_dev, st.st_ino);
    };
    while (const dirent* process = ::readdir(proc)) {
        if (process->d_name[0] < '1' || process->d_name[0] > '9') continue;
        const std::string base = std::string("/proc/") + process->d_name;
        note(base + "/exe");
        DIR* fds = ::opendir((base + "/fd").c_str());
        if (!fds) continue;
        while (const dirent* fd = ::readdir(fds))
            if (fd->d_name[0] != '.') note(base + "/fd/" + fd->d_name);
        ::closedir(fds);
    }
    ::closedir(proc);
    return inUse;
}

} // namespace

void SignedProgram::RemoveLeftoverCopies()
{
    std::string dir;
    DWORD error = 0;
    const int folder = OpenCopyFolder(false, dir, error);
    if (folder < 0) return;
    // A copy being made now is not yet in use: its maker holds the shared lock.
    if (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        ::close(folder);
        return;
    }
    // Listed before the processes are looked at: a copy made since is not listed.
    std::vector<std::pair<std::string, std::pair<dev_t, ino_t>>> found;
    const int listing = ::dup(folder);
    if (DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* entry = ::readdir(entries)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat st {
            };
            // Only files are copies: anything else is not ours to remove.
            if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            found.push_back({name, {st.st_dev, st.st_ino}});
        }
        ::closedir(entries);
    } else if (listing >= 0) {
        ::close(listing);
    }
    if (!found.empty()) {
        const auto inUse = FilesInUse();
        for (const auto& [name, id] : found)
            if (!inUse.count(id)) RemoveRegularAt(folder, name.c_str());
    }
    ::close(folder);
}

BOOL VerifyFileSignature(LPCTSTR fileCePath, LPCTSTR signatureCePath, const BYTE* publicKey, DWORD publicKeySize)
{
    std::string content;
    return VerifyInto(fileCePath, signatureCePath, publicKey, publicKeySize, content);
}

BOOL SignedProgram::Verify(LPCTSTR fileCePath, LPCTSTR signatureCePath, const BYTE* publicKey, DWORD publicKeySize)
{
    m_verified = false;
    m_bytes.clear();
    m_file = fileCePath ? imagepath::NormaliseCePath(fileCePath) : std::u16string();
    m_verified = VerifyInto(fileCePath, signatureCePath, publicKey, publicKeySize, m_bytes);
    if (!m_verified) m_bytes.clear();
    return m_verified ? TRUE : FALSE;
}

void SignedProgram::SetBeforeStartHook(void (*hook)(LPCTSTR fileCePath))
{
    g_beforeStart.store(hook);
}

BOOL SignedProgram::Start(LPSHELLEXECUTEINFO info)
{
    if (auto hook = g_beforeStart.load()) hook(m_file.c_str());
    if (!info || (info->cbSize != sizeof(SHELLEXECUTEINFO) && info->cbSize != SHELLEXECUTEINFO_DEVICE_SIZE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    const auto refuse = [info](DWORD error) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(error <= 32 ? error : 0));
        SetLastError(error);
        return FALSE;
    };
    if (info->lpVerb && *info->lpVerb && imagepath::Fold(info->lpVerb) != u"OPEN") return refuse(ERROR_NOT_SUPPORTED);
    if (!m_verified || !info->lpFile ||
        imagepath::Fold(imagepath::NormaliseCePath(info->lpFile)) != imagepath::Fold(m_file))
        return refuse(ERROR_INVALID_SIGNATURE);
    // The program's own path as it would run from the disk (its argv[0]); the
    // disk's file must still be a program, but its content is not read again.
    auto resolved = imagepath::ResolveFile(info->lpFile, false);
    if (resolved.error != ERROR_SUCCESS)
        return refuse(resolved.error == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    if (::access(resolved.hostPath.c_str(), X_OK) != 0) return refuse(ERROR_ACCESS_DENIED);
    Copy copy;
    DWORD error = 0;
    if (!PrivateCopy(m_bytes, copy, error)) return refuse(error);
    const BOOL started = shell::Launch(info, resolved.hostPath, copy.path, copy.path, copy.hold);
    ::close(copy.folder);
    return started;
}

} // namespace platform
