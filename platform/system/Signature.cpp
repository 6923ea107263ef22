#include "platform/system/Signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/base/DeviceImage.h"
#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"
#include "platform/system/ImagePath.h"

namespace platform {
namespace {

// The whole file through the file layer; FALSE with its error, or
// ERROR_NOT_ENOUGH_MEMORY above the limit.
bool ReadWhole(LPCTSTR cePath, std::string& bytes)
{
    HANDLE file = CreateFile(cePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    if (high != 0 || size > kMaxSignedFileBytes) {
        CloseHandle(file);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    bytes.assign(size, '\0');
    DWORD done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(file, bytes.data() + done, size - done, &got, nullptr) || got == 0) {
            DWORD error = GetLastError();
            CloseHandle(file);
            SetLastError(error ? error : ERROR_INVALID_DATA);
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
    if (!ReadWhole(signatureCePath, signature)) return FALSE;
    if (signature.size() != kSignatureBytes) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (!ReadWhole(fileCePath, content)) return FALSE;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                    publicKey) != 0) {
        SetLastError(ERROR_INVALID_SIGNATURE);
        return FALSE;
    }
    return TRUE;
}

std::atomic<void (*)(LPCTSTR)> g_beforeStart{nullptr};

// Writes `bytes` to a new file of the state folder's "verified" folder, readable
// and runnable by this user only; its host path, or empty.
std::string PrivateCopy(const std::string& bytes)
{
    const std::string state = PlatformStateDir();
    if (state.empty()) return {};
    const std::string dir = state + "/verified";
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
    std::string path = dir + "/program-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return {};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && ::fchmod(fd, 0700) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

}  // namespace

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
    if (!m_verified || !info->lpFile || imagepath::Fold(imagepath::NormaliseCePath(info->lpFile)) !=
                                            imagepath::Fold(m_file))
        return refuse(ERROR_INVALID_SIGNATURE);
    // The program's own path as it would run from the disk (its argv[0]); the
    // disk's file must still be a program, but its content is not read again.
    auto resolved = imagepath::ResolveFile(info->lpFile, false);
    if (resolved.error != ERROR_SUCCESS)
        return refuse(resolved.error == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    if (::access(resolved.hostPath.c_str(), X_OK) != 0) return refuse(ERROR_ACCESS_DENIED);
    const std::string copy = PrivateCopy(m_bytes);
    if (copy.empty()) return refuse(ERROR_ACCESS_DENIED);
    return shell::Launch(info, resolved.hostPath, copy, copy);
}

}  // namespace platform
