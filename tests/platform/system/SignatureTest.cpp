// Detached Ed25519 signatures of files in the image: a signed file verifies;
// an unsigned, a wrongly signed or a changed file, a signature of the wrong size
// and a key of the wrong size do not.
#include "platform/system/Signature.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "platform/base/LastError.h"
#include "tests/support/TempImage.h"

namespace {

struct Keys {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    Keys() { crypto_sign_keypair(pk, sk); }
    std::string Sign(const std::string& content) const
    {
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(content.data()), content.size(), sk);
        return std::string(reinterpret_cast<char*>(sig), sizeof sig);
    }
};

}  // namespace

TEST(Signature, OnlyTheMakersSignatureOfTheWholeFileVerifies)
{
    ASSERT_GE(sodium_init(), 0);
    r8test::TempImage image;
    const Keys maker, other;
    const std::string program = "\x7f" "ELF an updater";
    const struct {
        const char* name;
        std::string content;
        std::string signature;  // "-": no signature file
        const unsigned char* key;
        DWORD keySize;
        bool verifies;
        DWORD error;
    } cases[] = {
        {"signed", program, maker.Sign(program), maker.pk, 32, true, 0},
        {"unsigned", program, "-", maker.pk, 32, false, ERROR_FILE_NOT_FOUND},
        {"signed by another key", program, other.Sign(program), maker.pk, 32, false, ERROR_INVALID_SIGNATURE},
        {"changed after signing", program + "!", maker.Sign(program), maker.pk, 32, false, ERROR_INVALID_SIGNATURE},
        {"short signature", program, maker.Sign(program).substr(0, 63), maker.pk, 32, false, ERROR_INVALID_DATA},
        {"key of the wrong size", program, maker.Sign(program), maker.pk, 31, false, ERROR_INVALID_DATA},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string base = "Flash Disk/u" + std::to_string(n);
        const std::u16string ce = u"\\Flash Disk\\u" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        ++n;
        r8test::WriteHostFile(image.Host(base + ".exe"), c.content);
        if (c.signature != "-") r8test::WriteHostFile(image.Host(base + ".exe.sig"), c.signature);
        SetLastError(0);
        BOOL ok = platform::VerifyFileSignature((ce + u".exe").c_str(), (ce + u".exe.sig").c_str(), c.key, c.keySize);
        EXPECT_EQ(ok != FALSE, c.verifies) << c.name;
        if (!c.verifies) {
            EXPECT_EQ(GetLastError(), c.error) << c.name;
        }
    }
}
