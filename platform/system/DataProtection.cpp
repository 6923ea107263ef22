#include "platform/system/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/DeviceImage.h"
#include "platform/base/LastError.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WrittenAside.h"
#include "platform/system/LocalMemory.h"
#include "platform/text/Codepage.h"

namespace
{

constexpr unsigned char kMarker[4] = {'R', '8', 'P', '1'};
constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kOverhead = sizeof kMarker + kNonceBytes + crypto_secretbox_MACBYTES;
constexpr DWORD kMaxSecretBytes = 1u << 20;

static_assert(kKeyBytes == 32 && kNonceBytes == 24);

// Wipes the key material when it goes out of scope, whatever path is taken.
struct Key {
    unsigned char bytes[kKeyBytes];
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool ReadExactly(int fd, unsigned char* out, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = read(fd, out + done, n - done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// ERROR_SUCCESS with the image's key, made on first use.
DWORD LoadDeviceKey(Key& key)
{
    std::string dir = platform::PlatformStateDir();
    if (dir.empty()) return ERROR_PATH_NOT_FOUND;
    std::string path = dir + "/device.key";
    for (int attempt = 0; attempt < 3; ++attempt) {
        platform::EntryKind kind = platform::EntryKind::Unknown;
        int fd = platform::OpenRegular(path, O_RDONLY, 0, &kind);
        if (fd >= 0) {
            struct stat st {
            };
            bool ok = fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
                      st.st_size == static_cast<off_t>(kKeyBytes) && ReadExactly(fd, key.bytes, kKeyBytes);
            close(fd);
            return ok ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
        }
        if (kind == platform::EntryKind::Other) platform::NoteLeftAlone(path);
        if (kind != platform::EntryKind::Missing) return ERROR_ACCESS_DENIED;
        // A complete key appears under its name at once (link), never a short file.
        // Two threads of a process may make it at once: each has a name of its own.
        static std::atomic<unsigned long> made{0};
        std::string tmp = platform::AsideName(path, made.fetch_add(1));
        platform::RemoveRegular(tmp); // ours: left by a process that had this pid
        int w = platform::OpenRegular(tmp, O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (w < 0) return ERROR_ACCESS_DENIED;
        Key fresh;
        randombytes_buf(fresh.bytes, kKeyBytes);
        bool written = write(w, fresh.bytes, kKeyBytes) == static_cast<ssize_t>(kKeyBytes) && fsync(w) == 0;
        close(w);
        if (written && link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) written = false;
        platform::RemoveRegular(tmp);
        if (!written) return ERROR_ACCESS_DENIED;
    }
    return ERROR_ACCESS_DENIED;
}

// The device key, bound to the caller's entropy when there is any.
DWORD SealingKey(const DATA_BLOB* entropy, Key& key)
{
    if (!SodiumReady()) return ERROR_NOT_SUPPORTED;
    Key device;
    DWORD r = LoadDeviceKey(device);
    if (r != ERROR_SUCCESS) return r;
    if (entropy && entropy->cbData) {
        if (!entropy->pbData) return ERROR_INVALID_PARAMETER;
        crypto_generichash(key.bytes, kKeyBytes, entropy->pbData, entropy->cbData, device.bytes, kKeyBytes);
    } else {
        std::memcpy(key.bytes, device.bytes, kKeyBytes);
    }
    return ERROR_SUCCESS;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL CryptProtectData(DATA_BLOB* dataIn, LPCWSTR, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                      DATA_BLOB* dataOut)
{
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData) || dataIn->cbData > kMaxSecretBytes)
        return Fail(ERROR_INVALID_PARAMETER);
    Key key;
    if (DWORD r = SealingKey(entropy, key); r != ERROR_SUCCESS) return Fail(r);
    std::size_t total = kOverhead + dataIn->cbData;
    auto* out = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, total));
    if (!out) return FALSE;
    unsigned char* nonce = out + sizeof kMarker;
    std::memcpy(out, kMarker, sizeof kMarker);
    randombytes_buf(nonce, kNonceBytes);
    static const unsigned char empty = 0;
    crypto_secretbox_easy(nonce + kNonceBytes, dataIn->cbData ? dataIn->pbData : &empty, dataIn->cbData, nonce,
                          key.bytes);
    dataOut->cbData = static_cast<DWORD>(total);
    dataOut->pbData = out;
    return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, LPWSTR* description, DATA_BLOB* entropy, PVOID, CRYPTPROTECT_PROMPTSTRUCT*,
                        DWORD, DATA_BLOB* dataOut)
{
    if (description) *description = nullptr;
    if (!dataIn || !dataOut || (dataIn->cbData && !dataIn->pbData)) return Fail(ERROR_INVALID_PARAMETER);
    if (dataIn->cbData < kOverhead || std::memcmp(dataIn->pbData, kMarker, sizeof kMarker) != 0)
        return Fail(ERROR_INVALID_DATA);
    Key key;
    if (DWORD r = SealingKey(entropy, key); r != ERROR_SUCCESS) return Fail(r);
    const unsigned char* nonce = dataIn->pbData + sizeof kMarker;
    std::size_t sealed = dataIn->cbData - sizeof kMarker - kNonceBytes;
    std::size_t clearBytes = dataIn->cbData - kOverhead;
    auto* out = static_cast<unsigned char*>(LocalAlloc(LMEM_FIXED, clearBytes));
    if (!out) return FALSE;
    if (crypto_secretbox_open_easy(out, nonce + kNonceBytes, sealed, nonce, key.bytes) != 0) {
        LocalFree(out);
        return Fail(ERROR_INVALID_DATA);
    }
    dataOut->cbData = static_cast<DWORD>(clearBytes);
    dataOut->pbData = out;
    return TRUE;
}

CString ProtectToText(const CString& clear)
{
    std::string utf8 = platform::text::WideToUtf8(clear.Str());
    DATA_BLOB in{static_cast<DWORD>(utf8.size()), reinterpret_cast<BYTE*>(utf8.data())};
    DATA_BLOB out{0, nullptr};
    BOOL ok = CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out);
    sodium_memzero(utf8.data(), utf8.size());
    if (!ok) return CString();
    std::string text(sodium_base64_ENCODED_LEN(out.cbData, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), out.pbData, out.cbData, sodium_base64_VARIANT_ORIGINAL);
    LocalFree(out.pbData);
    text.resize(std::strlen(text.c_str()));
    return CString(std::u16string(text.begin(), text.end()));
}

namespace
{

// The blob of a printable protected value; false for text that is not whole Base64.
bool DecodeText(const CString& text, std::vector<unsigned char>& blob)
{
    std::string ascii;
    for (char16_t c : text.Str()) {
        if (c == 0 || c > 0x7f) return false;
        ascii.push_back(static_cast<char>(c));
    }
    blob.assign(ascii.size() / 4 * 3 + 3, 0);
    std::size_t blobLen = 0;
    const char* end = nullptr;
    if (sodium_base642bin(blob.data(), blob.size(), ascii.data(), ascii.size(), nullptr, &blobLen, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != ascii.data() + ascii.size())
        return false;
    blob.resize(blobLen);
    return true;
}

} // namespace

BOOL UnprotectFromText(const CString& text, CString& clear)
{
    if (!SodiumReady()) return Fail(ERROR_NOT_SUPPORTED);
    std::vector<unsigned char> blob;
    if (!DecodeText(text, blob)) return Fail(ERROR_INVALID_DATA);
    DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return FALSE;
    std::string utf8(reinterpret_cast<const char*>(out.pbData), out.cbData);
    sodium_memzero(out.pbData, out.cbData);
    LocalFree(out.pbData);
    clear = CString(platform::text::Utf8ToWide(utf8));
    sodium_memzero(utf8.data(), utf8.size());
    return TRUE;
}

BOOL IsProtectedText(const CString& text)
{
    if (!SodiumReady()) return FALSE;
    std::vector<unsigned char> blob;
    return DecodeText(text, blob) && blob.size() >= kOverhead && std::memcmp(blob.data(), kMarker, sizeof kMarker) == 0;
}

StoredSecret ReadStoredSecret(const CString& stored, CString& clear)
{
    clear.Empty();
    if (stored.IsEmpty()) return StoredSecret::Empty;
    if (UnprotectFromText(stored, clear)) return StoredSecret::Protected;
    clear.Empty();
    if (IsProtectedText(stored)) return StoredSecret::Lost;
    clear = stored;
    return StoredSecret::Clear;
}
