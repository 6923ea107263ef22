#include "platform/system/Signature.h"

#include <sodium.h>

#include <string>

#include "platform/base/KernelObject.h"
#include "platform/base/LastError.h"
#include "platform/files/FileApi.h"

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

}  // namespace

BOOL VerifyFileSignature(LPCTSTR fileCePath, LPCTSTR signatureCePath, const BYTE* publicKey, DWORD publicKeySize)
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
    std::string content;
    if (!ReadWhole(fileCePath, content)) return FALSE;
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                    reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                    publicKey) != 0) {
        SetLastError(ERROR_INVALID_SIGNATURE);
        return FALSE;
    }
    return TRUE;
}

}  // namespace platform
