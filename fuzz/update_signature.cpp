// The updater and its signature file as a USB disk may hold them, through the
// reader the launcher checks them with: it never crashes, and it says yes only
// to the maker's own signature of the file's whole content, read inside the
// image. A signature of another length is invalid data, one that does not verify
// an invalid signature, a missing signature file a file not found, a folder in
// its place access denied, and an updater that is a link out of the image is
// refused however well it is signed.
//
// Input: a selector byte, a length n, n signature bytes, then the updater's
// content. Selector bit 0: the signature file holds the maker's signature of the
// content with the n bytes laid over it (XOR, and what lies beyond its 64 bytes
// appended), else the n bytes alone; bit 1: there is no signature file; bit 2:
// the signature file is a folder; bit 3: the updater is a link to its content
// elsewhere in the USB disk; bit 4: with bit 3, a link out of the image.
#include <sodium.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzImage.h"
#include "platform/base/LastError.h"
#include "platform/system/Signature.h"

namespace
{

constexpr const char* kHostFolder = "硬盘/V8Uzoz/Update";
constexpr const char16_t* kFolder = u"\\硬盘\\V8Uzoz\\Update\\";

r8fuzz::FuzzImage& Image()
{
    static r8fuzz::FuzzImage image({kHostFolder});
    return image;
}

struct Maker {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Maker()
    {
        if (sodium_init() < 0) std::abort();
        unsigned char seed[crypto_sign_SEEDBYTES] = {'r', '8', 'u', 'p', 'd', 'a', 't', 'e'};
        crypto_sign_seed_keypair(pk, sk, seed);
    }
    std::string Sign(const std::string& content) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(content.data()), content.size(), sk);
        return std::string(reinterpret_cast<const char*>(sig), sizeof sig);
    }
};

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fs = std::filesystem;
    static const Maker maker;
    r8fuzz::FuzzImage& image = Image();
    if (size < 2) return 0;
    const unsigned selector = data[0];
    const std::size_t n = data[1] <= size - 2 ? data[1] : size - 2;
    const std::string laid(reinterpret_cast<const char*>(data + 2), n);
    const std::string content(reinterpret_cast<const char*>(data + 2 + n), size - 2 - n);

    std::string signature = laid;
    if (selector & 1) {
        signature = maker.Sign(content);
        for (std::size_t i = 0; i < laid.size() && i < signature.size(); ++i)
            signature[i] ^= laid[i];
        if (laid.size() > signature.size()) signature += laid.substr(signature.size());
    }
    const bool noSignature = (selector & 2) != 0;
    const bool signatureFolder = !noSignature && (selector & 4) != 0;
    const bool link = (selector & 8) != 0;
    const bool linkOut = link && (selector & 16) != 0;

    // The same folder for every input, made anew each time. The layer keeps what
    // it resolved per path (up to its caches' bounds), so a folder of a new name
    // for each input left new entries behind after every input: libFuzzer took
    // each for a possible leak, ran the input again and then the leak check over
    // the whole heap, and after a thousand stopped checking for leaks. A folder
    // made again within one tick of the host's clock can carry the stamp of the
    // one before, so what was listed there may be stale: the layer confirms every
    // listed open and walks again when it does not hold, and the verdicts below
    // hold it to that.
    const std::string name = "input";
    const std::string updates = image.root + "/" + kHostFolder;
    std::error_code ec;
    for (const auto& old : fs::directory_iterator(updates, ec))
        fs::remove_all(old.path(), ec);
    fs::remove(image.root + "/outside.bin", ec);
    const std::string folder = updates + "/" + name;
    if (!fs::create_directory(folder, ec)) std::abort();

    if (link) {
        const std::string target = linkOut ? image.root + "/outside.bin" : folder + "/content.bin";
        Write(target, content);
        if (symlink(target.c_str(), (folder + "/Update.exe").c_str()) != 0) std::abort();
    } else {
        Write(folder + "/Update.exe", content);
    }
    if (signatureFolder) {
        if (!fs::create_directory(folder + "/Update.exe.sig", ec)) std::abort();
    } else if (!noSignature) {
        Write(folder + "/Update.exe.sig", signature);
    }

    const std::u16string ce = kFolder + std::u16string(name.begin(), name.end()) + u"\\Update.exe";
    SetLastError(0);
    const BOOL ok = platform::VerifyFileSignature(ce.c_str(), (ce + u".sig").c_str(), maker.pk, sizeof maker.pk);
    const DWORD error = GetLastError();

    DWORD expected = 0; // 0: verifies
    if (noSignature)
        expected = ERROR_FILE_NOT_FOUND;
    else if (signatureFolder)
        expected = ERROR_ACCESS_DENIED;
    else if (signature.size() != crypto_sign_BYTES)
        expected = ERROR_INVALID_DATA;
    else if (linkOut)
        expected = ERROR_ACCESS_DENIED;
    else if (signature != maker.Sign(content))
        expected = ERROR_INVALID_SIGNATURE;

    if (expected == 0) {
        if (!ok) std::abort();
    } else if (ok || error != expected) {
        std::abort();
    }
    return 0;
}
